// What the designer's files share: the designer state, the pane geometry
// in pixels and view fractions, and the XOR feedback rectangle.
#ifndef TESK_DESIGNER_INTERNAL_H
#define TESK_DESIGNER_INTERNAL_H

#include "designer.h"
#include "viewmodel.h"

namespace designer {

// A remembered instance: the pane by id and the node by address, looked
// up again before every use, so a widget deleted or a pane joined in the
// meantime is never touched.
struct Ref {
  int pane_id = -1;
  TESK_VIEWNODE *node = nullptr;
};

struct State {
  Ref highlighted;
  int drag = TESK_DRAG_NONE;
  Ref target;             // the widget a resize or move acts on
  int hx = -1, hy = -1;   // grabbed edges of a resize: 0 low, 1 high, -1 none
  float start[2] = {};    // press point (pixels)
  float orig[4] = {};     // the widget's pixel rectangle at the press (x0 y0 x1 y1)
  float rect[4] = {};     // the XOR rectangle shown (x0 y0 x1 y1)
  bool shown = false;
  Ref grab;               // the widget a use-mode press went to
  int grab_button = 0;
  TESK_VIEWNODE *copy_source = nullptr;
  TESK_VIEW *copy_source_view = nullptr;
  int paste[28] = {};
  char adding_item[256] = "";
  int pending_color = 2;  // the Range gizmo's colour for the next qualifier
};

State &st();

// The instance a reference names, or null when its pane or node is gone.
TESK_INSTANCE *resolve(const Ref &ref);
Ref ref_of(TESK_INSTANCE *instance);
// 1 when node lies in the tree below root (root included).
bool in_tree(const TESK_VIEWNODE *root, const TESK_VIEWNODE *node);

// The display's root pane (null without a main window).
TESK_SCREEN *display_root();
// Pixel rectangle (x0 y0 x1 y1) of a node in a pane.
bool node_pixels(const TESK_VIEWNODE *node, const TESK_SCREEN *pane, float r[4]);
// A pixel rectangle in the pane turned into a view box (x, y, w, h).
bool pixels_to_box(const TESK_SCREEN *pane, const float r[4], float box[4]);

// The XOR rectangle: show at r (removing the old one), and remove.
void xor_show(const float r[4]);
void xor_hide();

// Draws the highlight frame over a pane that was just drawn.
void draw_marks(TESK_SCREEN *pane);

// Redraws every pane (the main window's full redraw).
void redraw_all();

// Design mode and the sub-mode and tool of the viewer state.
bool design_mode();
int submode();
void set_submode(int submode);
int tool();

}  // namespace designer

#endif
