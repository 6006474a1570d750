#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "lui/context.h"
#include "lui/quad_batch.h"
#include "mono_font.h"
#include "ui_gl.h"
#include "util/filesys.h"
#include "util/png_codec.h"

namespace {

// A UI scene of every look that draws quads, in an order that switches
// state often: gradient and translucent boxes, text with and without a
// shadow over them, pictures between them, a grid of looks, a text box in
// several colours and an entry box with its caret. Its pixels are kept in
// tests/lui/golden/ as the UI drew them one look at a time, so a change to
// how the UI issues its quads must leave every pixel as it was.
class UiScene : public UiGl {
 protected:
  void SetUp() override {
    UiGl::SetUp();
    // A font atlas of 16 x 16: glyph cells with soft edges on the top
    // half, solid white below, as a real atlas has around its glyphs.
    std::vector<unsigned char> atlas;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        unsigned char a = 255;
        if (y < 8) a = (x % 4 == 0 || y % 4 == 0) ? 0 : ((x + y) % 3 == 0 ? 128 : 255);
        atlas.insert(atlas.end(), {255, 255, 255, a});
      }
    ui->write("glyphs.png", rgba_png(16, 16, atlas));
    std::vector<unsigned char> picture;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        picture.insert(picture.end(), {static_cast<unsigned char>(x * 32), static_cast<unsigned char>(y * 32), 200,
                                       static_cast<unsigned char>((x + y) % 2 ? 255 : 96)});
    ui->write("picture.png", rgba_png(8, 8, picture));
    std::string font = "{texture = 'glyphs.png', pixelsize = 1";
    for (int code = 32; code < 127; ++code)
      font += ", glyph_" + std::to_string(code) + " = {bearing_y = 1, size_x = 0.75, size_y = 1, advance = 0.8, " +
              "texcoord_x = " + std::to_string((code % 4) * 0.0625) + ", texcoord_y = 0}";
    ui->run("ui.register_font('soft', " + font + "})");
    ui->run("ui.register_font('mono', " + mono_font_definition() + ")");
    ui->run(R"(
      local function box(c0, c1, c2, c3)
        return {type = 'box', corner_color0 = c0, corner_color1 = c1, corner_color2 = c2, corner_color3 = c3}
      end
      local function text(t, c, shadow)
        return {type = 'text', font = 'soft', text = t, color = c, scale_x = 7, scale_y = 7, align = 'center',
                shadow_flag = shadow}
      end
      local function add(name, x, y, w, h, look)
        gl_dt.add_element(name, w, h, {type = 'icon', renderable = look})
        gl_dt.hang_desktop(ui.a_ul, ui.f_none, name)
        placed[#placed + 1] = {name, x, y}
      end
      placed = {}
      add('back', 0, 0, 64, 64, box('203040ff', '405060ff', '806040ff', '102010ff'))
      add('b1', 2, 2, 40, 12, {type = 'union', renderables = {box('c0404080', 'c04040c0', '4040c0ff', '40c04040'),
                                                              text('Ok Go', 'f0e0c0ff', true)}})
      add('p1', 30, 8, 20, 20, {type = 'icon', icon_texture = 'picture.png'})
      add('b2', 10, 20, 44, 14, {type = 'union', renderables = {text('Wq', '80ff80c0', false),
                                                               box('ffffff30', 'ffffff60', '00000080', '000000c0'),
                                                               text('mix', 'ff8040ff', true)}})
      add('g', 0, 34, 64, 10, {type = 'grid', cell_size_x = 16, cell_size_y = 10, grid_size_x = 4, grid_size_y = 1,
        renderables = {box('ff000080', 'ff000080', 'ffff0080', 'ffff0080'),
                       {type = 'text', font = 'mono', text = 'ab', color = '00ffffff', scale_x = 5, scale_y = 5},
                       {type = 'icon', icon_texture = 'picture.png'},
                       box('0000ffa0', '00ff00a0', 'ff0000a0', 'ffffffa0')}})
      gl_dt.add_element('tb', 60, 12, {type = 'textbox', font = 'mono', text_scale_x = 4, text_scale_y = 4,
                                       line_height = 5, default_delay = 0})
      gl_dt.hang_desktop(ui.a_ul, ui.f_none, 'tb')
      placed[#placed + 1] = {'tb', 2, 44}
      gl_dt.control('tb', {type = 'parse', parse = '<c ff4040ff>red <c 40ff40a0>green <c>grey words wrap on'})
      gl_dt.add_element('eb', 40, 6, {type = 'entrybox', font = 'soft', text_scale_x = 5, text_scale_y = 5,
                                      text = 'typed'})
      gl_dt.hang_desktop(ui.a_ul, ui.f_none, 'eb')
      placed[#placed + 1] = {'eb', 4, 57}
      add('p2', 44, 48, 18, 14, {type = 'icon', icon_texture = 'picture.png', offset_x = 1})
    )");
    ui->update(0);
    lua_getglobal(ui->L, "placed");
    const size_t n = lua_rawlen(ui->L, -1);
    for (size_t i = 1; i <= n; ++i) {
      lua_rawgeti(ui->L, -1, static_cast<int>(i));
      lua_rawgeti(ui->L, -1, 1);
      lua_rawgeti(ui->L, -2, 2);
      lua_rawgeti(ui->L, -3, 3);
      ui->element(lua_tostring(ui->L, -3))->offset = {lua_tonumber(ui->L, -2), lua_tonumber(ui->L, -1), 0};
      lua_pop(ui->L, 4);
    }
    lua_pop(ui->L, 1);
    ui->update(0.02);
    ui->update(0.02);
  }

  static std::vector<uint32_t> read_window() {
    std::vector<uint32_t> pixels(size * size);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<unsigned char> rgba(size * size * 4);
    glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Top row first, as the PNG keeps it; each pixel packed as the codec takes it.
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const unsigned char* p = &rgba[((size - 1 - y) * size + x) * 4];
        pixels[y * size + x] = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
      }
    return pixels;
  }
};

// Beside this file in the source tree.
const std::string golden_folder = std::string(TESTS_SOURCE_DIR) + "/lui/golden/";

// A channel may differ by 2 at most: the software rasteriser's rounding of
// blends and filtered texels can vary by one step with the processor's
// vector width, while any change of what is drawn moves far more. MARROWVALE_UPDATE_GOLDEN=1 writes the reference instead; on a
// difference the picture drawn and a map of the differing pixels are kept
// in the build folder.
bool channels_near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff);
    if (d > 2 || d < -2) return false;
  }
  return true;
}

void expect_golden(const std::string& name, const std::vector<uint32_t>& got) {
  const std::string path = golden_folder + name + ".png";
  if (std::getenv("MARROWVALE_UPDATE_GOLDEN")) {
    save_png_file(path, GlWindow::size, GlWindow::size, got.data());
    GTEST_SKIP() << "wrote " << path;
  }
  std::vector<char> bytes;
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  unsigned char* want = nullptr;
  int w = 0, h = 0;
  ASSERT_EQ(load_png_from_memory_raw_rgba32(bytes.data(), bytes.size(), &want, &w, &h), 0) << path;
  ASSERT_EQ(w, GlWindow::size);
  ASSERT_EQ(h, GlWindow::size);
  std::vector<uint32_t> difference(got.size(), 0xff000000u);
  int differing = 0, first = -1;
  for (size_t i = 0; i < got.size(); ++i) {
    uint32_t reference =
        want[i * 4] | (want[i * 4 + 1] << 8) | (want[i * 4 + 2] << 16) | (static_cast<uint32_t>(want[i * 4 + 3]) << 24);
    if (!channels_near(reference, got[i])) {
      ++differing;
      if (first < 0) first = static_cast<int>(i);
      difference[i] = 0xffffffffu;
    }
  }
  std::free(want);
  if (differing) {
    const std::string kept = std::string(BUILD_DIR) + "/golden_failures/";
    std::filesystem::create_directories(kept);
    save_png_file(kept + name + ".png", GlWindow::size, GlWindow::size, got.data());
    save_png_file(kept + name + "_difference.png", GlWindow::size, GlWindow::size, difference.data());
    ADD_FAILURE() << differing << " pixels differ from " << path << ", the first at x " << first % GlWindow::size
                  << ", y " << first / GlWindow::size << "; kept in " << kept;
  }
}

TEST_F(UiScene, TheSceneDrawsAsItsGolden) {
  glClearColor(0.1f, 0.1f, 0.1f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ui->ctx->render();
  expect_golden("ui_scene", read_window());
}

// Drawing between two frames may bind a texture of its own: the next frame
// binds its textures again, even where its first run needed none.
TEST_F(UiGl, AFrameBindsItsTexturesAgain) {
  const ref<texture> red = create_texture(std::vector<unsigned char>{255, 0, 0, 255}.data(), 1, 1, GL_RGBA, true, true);
  const ref<texture> blue =
      create_texture(std::vector<unsigned char>{0, 0, 255, 255}.data(), 1, 1, GL_RGBA, true, true);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, size, size, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  lui::quad_batch& batch = lui::ui_batch();
  auto quad = [&](uint32_t texture, double x) {
    batch.begin_quad(false, texture);
    batch.corner(0, 1, x, 8, 0);
    batch.corner(1, 1, x + 8, 8, 0);
    batch.corner(1, 0, x + 8, 0, 0);
    batch.corner(0, 0, x, 0, 0);
  };
  batch.color(1, 1, 1, 1);
  {
    lui::quad_batch::scope frame;
    quad(red->gl_name, 0);
  }
  glBindTexture(GL_TEXTURE_2D, blue->gl_name);
  {
    lui::quad_batch::scope frame;
    quad(0, 8);
    quad(red->gl_name, 16);
  }
  EXPECT_EQ(ui_pixel(20, 4), (std::array<int, 4>{255, 0, 0, 255}));
}

// Consecutive quads of one state go out in one run: a row of buttons
// (box, label) is one run when the atlas has white to draw the boxes with,
// two runs a button when it has none, and an opaque caret between them
// breaks the run. The GL state after the frame is as each look left it.
TEST_F(UiGl, QuadsOfOneStateShareARun) {
  std::vector<unsigned char> glyphs_only(8 * 8 * 4, 255);
  for (size_t i = 3; i < glyphs_only.size(); i += 8) glyphs_only[i] = 0;  // every other texel clear
  struct run_case {
    const char* font;
    bool entry;
    uint64_t runs;
  };
  const run_case cases[] = {{"white", false, 1}, {"sparse", false, 6}, {"white", true, 3}};
  for (const run_case& c : cases) {
    ui.reset();  // before the next: each puts back the loader it found
    ui = std::make_unique<ui_env>("gl_dt", rpos{size, size, 0});
    ui->write("atlas.png", rgba_png(8, 8, std::vector<unsigned char>(8 * 8 * 4, 255)));
    ui->write("sparse.png", rgba_png(8, 8, glyphs_only));
    ui->run("ui.register_font('white', " + mono_font_definition() + ")");
    ui->run("ui.register_font('sparse', " + mono_font_definition("sparse.png") + ")");
    ASSERT_TRUE(lui::get_font("white")->white.found());
    ASSERT_FALSE(lui::get_font("sparse")->white.found());
    ui->run(std::string("font = '") + c.font + "' entry = " + (c.entry ? "true" : "false") + R"(
      for i = 1, 3 do
        if i == 3 and entry then  -- drawn between the buttons
          gl_dt.add_element('e', 20, 10, {type = 'entrybox', font = 'white', text = 'x'})
          gl_dt.hang_desktop(ui.a_ul, ui.f_none, 'e')
        end
        gl_dt.add_element('b' .. i, 20, 10, {type = 'icon', renderable = {type = 'union', renderables = {
          {type = 'box', color = '40506080'}, {type = 'text', font = font, text = 'ok', scale_x = 4, scale_y = 4}}}})
        gl_dt.hang_desktop(ui.a_ul, ui.f_none, 'b' .. i)
      end)");
    ui->update(0);
    glEnable(GL_BLEND);
    const uint64_t before = lui::ui_batch().runs();
    ui->ctx->render();
    EXPECT_EQ(lui::ui_batch().runs() - before, c.runs) << c.font << (c.entry ? " with the caret" : "");
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLfloat colour[4] = {0, 0, 0, 0};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0] + colour[1] + colour[2] + colour[3], 4) << "the text's white";
  }
}

// An icon of the font atlas's own image joins the text's run without a
// white texel of its own: the boxes waiting in that run keep the text's
// white, and the box after it still joins. The atlas is clear along its
// top row and left column, so a box drawn without its white shows through.
TEST_F(UiGl, AnIconOfTheAtlasKeepsTheRunsWhite) {
  std::vector<unsigned char> atlas;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      atlas.insert(atlas.end(), {255, 255, 255, static_cast<unsigned char>(x && y ? 255 : 0)});
  ui->write("edged.png", rgba_png(8, 8, atlas));
  ui->run("ui.register_font('edged', " + mono_font_definition("edged.png") + ")");
  ASSERT_TRUE(lui::get_font("edged")->white.found());
  row_of_looks(R"({
      {type = 'text', font = 'edged', text = 'o', color = 'ff0000ff', scale_x = 8, scale_y = 8},
      {type = 'box', color = '00ff00ff'},
      {type = 'icon', icon_texture = 'edged.png'},
      {type = 'box', color = '0000ffff'}})",
               8, 16);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const uint64_t before = lui::ui_batch().runs();
  ui->ctx->render();
  EXPECT_EQ(lui::ui_batch().runs() - before, 1u);
  const std::array<int, 4> black{0, 0, 0, 255};
  EXPECT_EQ(ui_pixel(5, 5), (std::array<int, 4>{255, 0, 0, 255}));  // the text's glyph
  EXPECT_EQ(ui_pixel(1, 0), black);                                 // its clear top row
  EXPECT_EQ(ui_pixel(20, 4), (std::array<int, 4>{0, 255, 0, 255}));
  EXPECT_EQ(ui_pixel(37, 5), (std::array<int, 4>{255, 255, 255, 255}));
  EXPECT_EQ(ui_pixel(52, 4), (std::array<int, 4>{0, 0, 255, 255}));
}

}  // namespace
