// The drawing frame every widget is drawn through: box style or texture,
// picture of a closed widget, the type's content, the label band and the
// overlay, all inside the widget's clip.
#include "render.h"

#include "model_items.h"
#include "panelkit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

TESK_RENDER_HOOKS g_hooks = {};
// The frame whose content is being drawn (frames nest when a type's
// procedure draws another widget).
const TESK_FRAME *g_frame = nullptr;

bool is_slider(const TESK_VIEWNODE *n)
{
  return n->type == TESK_TYPE_SLIDER || n->type == TESK_TYPE_VALUE_SLIDER;
}

bool has_label(const TESK_VIEWNODE *n) { return n->label && *n->label; }

bool design_mode()
{
  TESK_VIEWMODEL_HOOKS *h = gui_viewmodel_hooks();
  return h && h->design_mode && h->design_mode();
}

// The clip of the inside of a bevel of inset i on the box (x, y, w, h),
// within the clip `outer`.
void clip_inset(TESK_CLIP outer, float x, float y, float w, float h, float i)
{
  gui_clip_inside(outer, x + i, y + i, x + w - 1 - i, y + h - 1 - i);
}

// Types whose label names the one domain point their data show.
bool shows_domain_point(int type)
{
  return type == TESK_TYPE_BAR_CHART || type == TESK_TYPE_PIE_CHART || type == TESK_TYPE_GRID ||
         type == TESK_TYPE_RASTER_MAP || type == TESK_TYPE_VECTOR_MAP;
}

// The text of the label band.
std::string band_text(const TESK_INSTANCE *instance, const TESK_SCREEN *pane)
{
  const TESK_VIEWNODE *n = instance->node;
  std::string text = n->label;
  if (!instance->open) return text;
  for (char &c : text)
    if (c == '~') c = ' ';
  if (shows_domain_point(n->type) && n->ndomains > 0 && n->domains && n->domains[0] &&
      n->data.ntime == 1 && n->data.times) {
    const TESK_DOMAIN_TEMPL *d = n->domains[0];
    char value[64];
    // "Energy mix - t = 37": the domain's label names what the number is.
    const char *name = d->label && *d->label ? d->label : d->name;
    text += " - ";
    if (name && *name) {
      text += name;
      text += " = ";
    }
    text += gui_format_number(value, sizeof value, n->data.times[0], d->format, d->ndec);
  }
  // A plain slider has no field of its own: its label says the value.
  if (n->type == TESK_TYPE_SLIDER && gui_model_loaded()) {
    TESK_VIEWNODE *vn = const_cast<TESK_VIEWNODE *>(n);
    if (pane) gui_select_pane_dataset(pane);
    double v;
    char value[128];
    if (gui_widget_value(vn, nullptr, &v)) {
      text += ": ";
      text += gui_value_text(n, v, value, sizeof value);
    }
  }
  if (pane && n == (n->view ? n->view->root : nullptr) && g_hooks.scenario_label &&
      !(n->type == TESK_TYPE_GRAPH && n->ndims > 0 && n->dims && n->dims[n->ndims - 1] &&
        n->dims[n->ndims - 1]->scenario && n->seldims && n->seldims[n->ndims - 1])) {
    const char *s = g_hooks.scenario_label(pane->scenario);
    if (s && *s) {
      text += " - ";
      text += s;
    }
  }
  return text;
}

// The width of the longest line of a text in the current font.
float text_width(const char *text)
{
  float widest = 0;
  std::string line;
  for (const char *p = text;; p++)
    if (!*p || *p == '~' || *p == '\n') {
      widest = std::max(widest, G_UI_get_string_width(line.c_str()));
      if (!*p) break;
      line.clear();
    } else {
      line += *p;
    }
  return widest;
}

}  // namespace

char *gui_label_text(TESK_INSTANCE *instance, TESK_SCREEN *pane, char *buf, size_t size)
{
  if (!buf || size == 0) return buf;
  buf[0] = 0;
  if (!instance || !instance->node || !has_label(instance->node)) return buf;
  std::snprintf(buf, size, "%s", band_text(instance, pane).c_str());
  return buf;
}

void gui_set_render_hooks(const TESK_RENDER_HOOKS *hooks)
{
  g_hooks = hooks ? *hooks : TESK_RENDER_HOOKS{};
}

const TESK_RENDER_HOOKS *gui_render_hooks(void) { return &g_hooks; }

void gui_label_layout(float *x, float *y, float *w, float *h, const TESK_VIEWNODE *node)
{
  const float i = (float)(int)gui_box_inset(node->boxtype);
  *x += i + 1, *y += i + 1, *w -= 2 * i + 2, *h -= 2 * i + 2;
  if (!has_label(node)) return;
  const bool s = is_slider(node);
  const int align = node->label_align;
  const bool vertical = align == 1 || align == 2;
  float band = 0;
  if (s) {
    const float bw = node->border_width;
    int size = gui_fit_font_size(node->label, vertical ? *w - 2 * bw : (*w - 2 * bw) / 2,
                                 vertical ? (*h - 2 * bw) / 2 : *h - 2 * bw, node->label_style, 6);
    gui_select_label_font(node->label_style, size);
    band = vertical ? gui_text_lines(node->label) * G_UI_get_font_height() : text_width(node->label);
  } else {
    band = vertical ? 0.1f * *h : 0.1f * *w;
  }
  switch (align) {
  case 1:
    *h -= band;
    break;
  case 2:
    *y += band, *h -= band;
    break;
  case 3:
    *x += band, *w -= band;
    break;
  case 4:
    *w -= band;
    break;
  default:
    break;
  }
}

void gui_draw_label(TESK_INSTANCE *instance, TESK_SCREEN *pane, float X, float Y, float W,
                    float H)
{
  if (!instance || !instance->node || !has_label(instance->node)) return;
  TESK_VIEWNODE *n = instance->node;
  const float i = gui_box_inset(n->boxtype);
  // A container that cannot be entered in run mode shows its label as a
  // closed widget does.
  const bool closed = !instance->open || (!design_mode() && n->type == TESK_TYPE_CONTAINER &&
                                          n->input == 0);
  const bool pictured = n->picture_handle != nullptr;
  const int p = closed && !pictured ? 5 : n->label_align;
  const TESK_CLIP saved = gui_get_clip();
  clip_inset(saved, X, Y, W, H, i);

  float bx = X, by = Y, bw = W, bh = H;
  if (instance->open || pictured) {
    float x = X, y = Y, w = W, h = H;
    gui_label_layout(&x, &y, &w, &h, n);
    switch (p) {
    case 1:
      bx = x, by = y + h, bw = w, bh = H - h - 2 * i - 3;
      break;
    case 2:
      bx = x, by = Y, bw = w, bh = y - Y;
      break;
    case 3:
      bx = X, by = y, bw = x - X, bh = h;
      break;
    case 4:
      bx = x + w, by = y, bw = X + W - x - w, bh = h;
      break;
    default:
      break;
    }
  }
  // Children placed over the lower part of a top band would hide the
  // text's lower half: the text is fitted into the part they leave free.
  float ty = by, th = bh;
  if (p == 1 && instance->open && pane) {
    float bottom = by;
    for (const TESK_VIEWNODE *c = n->child; c; c = c->next) {
      float cx, cy, cw, ch;
      if (!gui_node_pixel_box(c, pane, &cx, &cy, &cw, &ch)) continue;
      if (cx < bx + bw && cx + cw > bx && cy < by + bh && cy + ch > bottom) bottom = cy + ch;
    }
    if (by + bh - bottom >= bh / 3) ty = bottom, th = by + bh - bottom;
  }
  const std::string text = band_text(instance, pane);
  const int size = gui_fit_font_size(text.c_str(), bw, th - n->border_width, n->label_style,
                                     n->label_size);
  if (!(closed && !pictured)) {
    const int style = n->boxtype >= TESK_BOX_ROUNDED && n->boxtype <= TESK_BOX_RSHADOW
                          ? TESK_BOX_RFLAT
                          : TESK_BOX_FLAT;
    bool textured = false;
    if (n->header && n->header_texture && *n->header_texture) {
      if (n->header_texture_handle < 0) n->header_texture_handle = gui_texture_load(n->header_texture);
      textured = gui_texture_draw(n->header_texture_handle, style, bx, by, bw, bh);
    }
    if (!textured)
      gui_draw_box(style, bx, by, bw, bh, n->header ? n->header_color : n->color1, n->border_width,
                   nullptr);
  }
  gui_draw_text(TESK_TEXT_CENTER, bx, ty, bw, th, n->label_color, size, n->label_style,
                text.c_str());
  gui_set_clip(saved);
}

const TESK_FRAME *gui_frame_for(const TESK_INSTANCE *instance)
{
  return g_frame && instance && g_frame->instance == instance ? g_frame : nullptr;
}

int gui_draw_instance_box(TESK_INSTANCE *instance, TESK_SCREEN *pane, const float box[4])
{
  if (!instance || !instance->node) return 0;
  TESK_VIEWNODE *n = instance->node;
  const float x = box[0], y = box[1], w = box[2], h = box[3];
  const float i = gui_box_inset(n->boxtype);
  const TESK_CLIP saved = gui_get_clip();
  gui_clip_inside(saved, x, y, x + w - 1, y + h - 1);

  if (n->texture && *n->texture && n->texture_handle < 0)
    n->texture_handle = gui_texture_load(n->texture);
  if (n->texture_handle >= 0 &&
      gui_texture_draw(n->texture_handle, n->boxtype, x + i, y + i, w - 2 * i, h - 2 * i))
    gui_draw_box_frame(n->boxtype, x, y, w, h, nullptr, n->border_width);
  else
    gui_draw_box(n->boxtype, x, y, w, h, n->color1, n->border_width, nullptr);

  clip_inset(saved, x, y, w, h, i);
  if (!instance->open) {
    // A missing picture is looked for again at the next drawing.
    if (!n->picture_handle && n->picture && *n->picture)
      n->picture_handle = G_UI_load_picture(n->picture);
    if (n->picture_handle) {
      const float b = n->border_width;
      clip_inset(saved, x, y, w, h, b);
      G_UI_draw_picture(x + w / 2 - G_UI_get_picture_width(n->picture_handle) / 2.0f,
                        y + h / 2 + G_UI_get_picture_height(n->picture_handle) / 2.0f,
                        n->picture_handle);
      clip_inset(saved, x, y, w, h, i);
    }
  } else if (n->type != TESK_TYPE_CONTAINER) {
    TESK_FRAME f = {instance, n, pane, {x, y, w, h}, {x, y, w, h}};
    gui_label_layout(&f.content[0], &f.content[1], &f.content[2], &f.content[3], n);
    const TESK_FRAME *outer = g_frame;
    g_frame = &f;
    gui_send_event(instance, TESK_EV_DRAW, 0, 0);
    g_frame = outer;
    clip_inset(saved, x, y, w, h, i);
  }
  if (has_label(n)) gui_draw_label(instance, pane, x, y, w, h);
  if (n->overlay && *n->overlay) {
    if (g_hooks.draw_overlay)
      g_hooks.draw_overlay(instance, box);
    else
      gui_draw_overlay_box(instance, box);
  }
  gui_set_clip(saved);
  return 1;
}

int gui_draw_instance(TESK_INSTANCE *instance)
{
  if (!instance || !instance->node) return 0;
  TESK_SCREEN *pane = gui_instance_pane(instance);
  if (!pane) return 0;
  // Below a closed container nothing of it shows.
  TESK_VIEWNODE *outermost = nullptr;
  if (instance->node != pane->root && gui_closed_ancestor(instance, &outermost)) return 0;
  float box[4];
  if (!gui_node_pixel_box(instance->node, pane, &box[0], &box[1], &box[2], &box[3])) return 0;
  return gui_draw_instance_box(instance, pane, box);
}

int gui_frame_event(TESK_INSTANCE *instance, int event, float, float)
{
  switch (event) {
  case TESK_EV_TIME:
    // A container shows nothing the time changes; repainting it would
    // wipe the children that stay as they are.
    if (!instance || !instance->node || instance->node->type == TESK_TYPE_CONTAINER ||
        !gui_node_time_dependent(instance->node))
      return 0;
    return gui_frame_for(instance) ? 0 : gui_draw_instance(instance);
  case TESK_EV_DRAW:
  case TESK_EV_DRAW2:
  case TESK_EV_CONTENT:
    // Inside the frame there is no content of its own to draw.
    return gui_frame_for(instance) ? 0 : gui_draw_instance(instance);
  default:
    return 0;
  }
}

namespace {

// The pane's own frame: a raised box with a 5-pixel bevel.
void draw_pane_frame(TESK_SCREEN *, float x, float y, float w, float h)
{
  gui_draw_box(TESK_BOX_UP, x, y, w, h, 9, 5.0f, nullptr);
}

void draw_instance(TESK_INSTANCE *instance)
{
  gui_draw_instance(instance);
}

}  // namespace

void gui_render_init(void)
{
  gui_register_graphs();
  gui_set_default_handler(gui_frame_event);
  TESK_VIEWMODEL_HOOKS *h = gui_viewmodel_hooks();
  h->draw_pane_frame = draw_pane_frame;
  h->draw_instance = draw_instance;
  // The widget families, one line each.
  gui_maps_init();
  gui_grids_init();
  gui_arrows_init();
  gui_register_charts();
}
