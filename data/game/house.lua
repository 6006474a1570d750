-- house: the demo's block-grid house. Its stacks come from the stackmap the
-- build writes (tools/gen/gen_house.cpp), its block types from here. The
-- texgen functions line the textures up across neighbouring blocks: a
-- block's side shows a quarter of the texture's width and an eighth of its
-- height, its top a quarter each way.
house = house or {}

-- Sides run along x or y, so the two together keep the courses going round
-- a corner; each level lifts them by the side's height.
local function courses(col, row, level)
  return (col + row) * 0.25, level * 0.125
end

-- Tops tile by cell.
local function tiles(col, row)
  return col * 0.25, row * 0.25
end

house.types = {
  air = {walkthrough_flag = true},
  floor = {floor_flag = true, texture = "data/blocks/planks.png", texgen = tiles, step_sample = "wood"},
  wall = {texture = "data/blocks/stone.png", texgen = courses},
  glass = {transparent_flag = true, texture = "data/blocks/glass.png", texgen = courses},
  roof = {floor_flag = true, texture = "data/blocks/roof_tiles.png", texgen = tiles},
}

-- Adds the house to an open area; its stacks are read from
-- "world/<area>/house.stackmap".
function house.add(area_name)
  add_blockgrid(area_name, "house", house.types)
end
