// print_mapping.h - how a drawing area's pixels land on the printed page:
// whole-number magnifications inside a printable rectangle given in
// centimetres on an A4 sheet in portrait position.
#ifndef PK_PRINT_MAPPING_H
#define PK_PRINT_MAPPING_H

#include <algorithm>
#include <cmath>

// The printable rectangle and the page orientation, lengths in cm.
struct pk_print_frame {
  double left_margin, top_margin, width, height;
  bool landscape;
  bool maintain_ratio;
};

// Drawing point (x, y) lands on device pixel (x0 + x * sx, y0 - y * sy).
struct pk_print_map {
  double sx, sy;
  double x0, y0;
};

// The mapping for an area of w x h pixels on a device of `per_cm` pixels
// per centimetre whose page is `device_width` pixels wide (in the printed
// orientation). A whole-number magnification that comes out as 0 (the
// picture is larger than the rectangle) is replaced by the largest
// fractional one that fits, so the page still shows the whole picture.
inline pk_print_map pk_print_mapping(const pk_print_frame &f, double per_cm, double device_width, int w, int h) {
  const double pw = f.width * per_cm, ph = f.height * per_cm;
  const double W = w > 0 ? w : 1, H = h > 0 ? h : 1;
  auto whole = [](double v) { return v >= 1.0 ? std::floor(v) : v; };
  pk_print_map m;
  if (f.maintain_ratio) {
    const double s = f.landscape ? std::min(pw / H, ph / W) : std::min(pw / W, ph / H);
    m.sx = m.sy = whole(s);
  } else if (f.landscape) {
    m.sx = whole(ph / W);
    m.sy = whole(pw / H);
  } else {
    m.sx = whole(pw / W);
    m.sy = whole(ph / H);
  }
  if (f.landscape) {
    m.x0 = device_width - W * m.sx - f.top_margin * per_cm;
    m.y0 = f.left_margin * per_cm + H * m.sy;
  } else {
    m.x0 = f.left_margin * per_cm;
    m.y0 = f.top_margin * per_cm + H * m.sy;
  }
  return m;
}

// Fits a picture of w x h pixels (one point per pixel) onto A4: the
// rectangle fills 16 x 24.7 cm in one direction and is centred.
inline pk_print_frame pk_print_fit_a4(int w, int h, bool landscape, bool maintain_ratio) {
  const double cm_per_pixel = 0.035277776;
  const double pic_w = (landscape ? h : w) * cm_per_pixel;
  const double pic_h = (landscape ? w : h) * cm_per_pixel;
  const double f = std::max(pic_h / 24.7, pic_w / 16.0);
  pk_print_frame out;
  out.width = f > 0 ? pic_w / f : 16.0;
  out.height = f > 0 ? pic_h / f : 24.7;
  out.left_margin = (21.0 - out.width) * 0.5;
  out.top_margin = (29.7 - out.height) * 0.5;
  out.landscape = landscape;
  out.maintain_ratio = maintain_ratio;
  return out;
}

#endif  // PK_PRINT_MAPPING_H
