#pragma once
// The sound listener: one position, written by the explore mode from the
// camera eye and handed by the world update down to every soundable.
class sstate {
 public:
  virtual ~sstate() = default;

  double x = 0;
  double y = 0;
  double z = 0;
};
