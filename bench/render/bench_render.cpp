// Times one page of a view of 200 widgets, each a framed box with its
// label band and a pair of axes with ticks, tick labels and titles, drawn
// through the widget frame; and the same boxes, bands, lines and texts
// drawn straight through panelkit with everything worked out beforehand.
// Prints each time (median of several runs, milliseconds of processor time
// per page) and the ratio frame / direct, one figure per line; then the
// time of one design-mode drag step on a view of 200 widgets against the
// XOR rectangles drawn directly (design_drag.cpp).
//
// Then a raster map of 720 x 360 cells (one value per cell, rainbow
// colours) drawn by the map renderer, against the floor: the same pixel
// rows, already worked out, written into a QImage and drawn once.
//
//   bench_render            the figures
//   bench_render --show N   shows the view in a window for N seconds
//   bench_render --demo N   shows twelve larger widgets, one of each kind of
//                           frame, for N seconds (to look at the text)
//   bench_render --sliders N  drags the slider of the drag step to and fro
//                           for N seconds, rerunning the sample model
//
// First of all, a slider drag step on the sample model (bench_slider.cpp).
#include "bench_slider.h"
#include "item_data.h"
#include "map_files.h"
#include "model_items.h"
#include "model_loader.h"
#include "bench_common.h"
#include "panelkit.h"
#include "raster_floor.h"
#include "render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

// Declared by hand instead of through a header, so the parameter types must match the definition
// in design_drag.cpp or the program won't link.
void bench_design_drag(int width, int height);

namespace {

// Page size in pixels. With 20 columns and 10 rows a grid cell comes out at 62.5 by 88 pixels.
constexpr int kWidth = 1250, kHeight = 880;
constexpr int kCols = 20, kRows = 10;  // 200 widgets
// An odd number of runs has a true middle value for the median.
constexpr int kRuns = 11;



// make_view picks a name with i % 8, so the list must keep at least eight entries. The '~' in one
// of them is turned into a space by work_out_plain.
const char *const kNames[] = {"Demand", "Supply~fossil", "Renewables", "Cost", "CumLearn",
                              "Reserves", "Price", "Share"};

// A view node with its instance, box and axes in one block. inst.node points at the node of the
// same object, so a Widget must not be copied or moved once it is set up.
struct Widget {
  // Must stay the first member: graph_event gets the node's address from the frame and casts it
  // back to the whole Widget.
  TESK_VIEWNODE node = {};
  TESK_INSTANCE inst = {};
  float box[4];
  TESK_AXIS x = {}, y = {};
  // Nonzero makes graph_event draw a legend as well; make_view leaves it at 0.
  int legend = 0;
};

std::vector<Widget> g_widgets;

// The event procedure of the widgets: axes over the content area.
int graph_event(TESK_INSTANCE *instance, int event, float, float)
{
  // Without a frame there is no content area to draw in, so the event is reported as not handled,
  // like every event but the draw event.
  const TESK_FRAME *f = gui_frame_for(instance);
  if (event != TESK_EV_DRAW || !f) return 0;
  // Works only because node is the first member of Widget and each node using this handler sits
  // inside one.
  const Widget *w = reinterpret_cast<const Widget *>(f->node);
  float plot[4];
  gui_plot_rect(f->content, gui_layout_graph, plot);
  gui_draw_axes(f->node, f->content, plot, &w->x, &w->y, 1);
  if (w->legend) gui_draw_legend(f->node, -1, f->content, plot);
  return 1;
}

// Fills g_widgets row by row from the bottom left, varying box type, name and y range so that the
// widgets are not all alike.
void make_view()
{
  // Sized before the loop because the instances store addresses of vector elements; a later resize
  // would leave them dangling.
  g_widgets.resize(kCols * kRows);
  const float cw = (float)kWidth / kCols, ch = (float)kHeight / kRows;
  for (int i = 0; i < kCols * kRows; i++) {
    Widget &w = g_widgets[i];
    TESK_VIEWNODE &n = w.node;
    n.type = TESK_TYPE_GRAPH;
    n.handler = graph_event;
    // The three box types take turns: widget 0 is UP, 1 is ROUNDED, 2 is BORDER, 3 is UP again.
    n.boxtype = i % 3 == 0 ? TESK_BOX_UP : i % 3 == 1 ? TESK_BOX_ROUNDED : TESK_BOX_BORDER;
    n.header = 1;
    n.color1 = 9, n.color2 = 0, n.header_color = 57;
    n.axis_color = 1, n.label_color = 1;
    n.label_size = 6, n.label_align = 1;
    n.fitted_size[0] = n.fitted_size[1] = 6;
    n.border_width = 2.0f;
    n.risk = 1;
    n.texture_handle = n.header_texture_handle = -1;
    // The cast only satisfies the field's type. The label is a string literal, so it must be
    // neither written to nor freed.
    n.label = const_cast<char *>(kNames[i % 8]);
    w.inst.open = 1;
    w.inst.node = &n;
    // Each box is inset one pixel from its cell. Widget 21 is in column 1, row 1, so it starts at
    // 62.5 + 1 = 63.5 and 88 + 1 = 89, and measures 60.5 by 86.
    w.box[0] = (i % kCols) * cw + 1, w.box[1] = (i / kCols) * ch + 1;
    w.box[2] = cw - 2, w.box[3] = ch - 2;
    w.x = TESK_AXIS{0, 100, 5, 0, 1, 0, nullptr, 0, "t"};
    // The upper limit grows from 100 for widget 0 to 100 + 37 * 199 = 7463 for the last. The lower
    // limit of -50 puts the zero line inside the plot, and work_out_plain counts on that same 50.
    w.y = TESK_AXIS{-50, (float)(100 + 37 * i), 5, 0, 1, 0, nullptr, 0, "PJ*1000"};
  }
}

void draw_view_through_frame()
{
  for (Widget &w : g_widgets) gui_draw_instance_box(&w.inst, nullptr, w.box);
}

// What the frame draws, worked out once: the same figures as plain calls.
struct Text {
  float x, y;
  int font, halign;
  std::string s;
};
// All that draw_view_directly needs for one widget, so that no layout work falls into its timing.
struct Plain {
  int boxtype;
  float box[4], band[4], plot[4];
  // Pixel positions of the zero lines: zx for the vertical line, zy for the horizontal one.
  float zx, zy;
  std::vector<float> xticks, yticks;
  std::vector<Text> texts;
};
std::vector<Plain> g_plain;

// Repeats the frame's layout once with the same gui_ helpers and stores the results. It needs
// g_widgets filled and drawn once, since it reads fitted_size from the nodes. It appends to
// g_plain, so a second call would double the work of the direct drawing.
void work_out_plain()
{
  for (const Widget &w : g_widgets) {
    Plain p;
    p.boxtype = w.node.boxtype;
    std::memcpy(p.box, w.box, sizeof p.box);
    float c[4] = {w.box[0], w.box[1], w.box[2], w.box[3]};
    // The four values go in as the whole box by pointer and are used afterwards as the content
    // area; hence the copy, which leaves w.box untouched.
    gui_label_layout(&c[0], &c[1], &c[2], &c[3], &w.node);
    // The label band sits directly on top of the content area and is a tenth of the box height,
    // 8.6 pixels for a box of 86.
    p.band[0] = c[0], p.band[1] = c[1] + c[3], p.band[2] = c[2], p.band[3] = w.box[3] * 0.1f;
    gui_plot_rect(c, gui_layout_graph, p.plot);
    p.zx = p.plot[0];
    // The y axis runs from -50 to w.y.max, so zero lies 50 / (max + 50) of the way up: a third for
    // widget 0, whose maximum is 100. The x axis starts at 0, so its zero is simply the left edge
    // of the plot.
    p.zy = p.plot[1] + p.plot[3] * 50.0f / (w.y.max + 50);
    // One buffer serves both axes. That works because positions and labels are copied into p
    // before the second call fills it again.
    TESK_TICK t[64];
    int tick_font = gui_label_font(0, w.node.fitted_size[0]);
    int nx = gui_axis_ticks(&w.x, p.plot[0], p.plot[2], 1, t, 64);
    for (int k = 0; k < nx; k++) {
      p.xticks.push_back(t[k].pos);
      p.texts.push_back(Text{t[k].pos, p.plot[1] - 5, tick_font, 2, t[k].label});
    }
    // The y ticks are asked for with a factor of 0.001, to go with the title "PJ*1000"; the x axis
    // uses 1.
    int ny = gui_axis_ticks(&w.y, p.plot[1], p.plot[3], 0.001f, t, 64);
    for (int k = 0; k < ny; k++) {
      p.yticks.push_back(t[k].pos);
      p.texts.push_back(Text{p.plot[0] - 5, t[k].pos, tick_font, 3, t[k].label});
    }
    int title_font = gui_label_font(0, std::min(w.node.fitted_size[0], w.node.fitted_size[1]));
    p.texts.push_back(Text{p.plot[0] + p.plot[2] + 2, p.plot[1], title_font, 1, "t"});
    // The y title goes above the plot, 9 % of the plot height over its top edge.
    p.texts.push_back(Text{p.plot[0], p.plot[1] + p.plot[3] * 1.09f, title_font, 2, "PJ*1000"});
    std::string label = w.node.label;
    // "Supply~fossil" is stored as "Supply fossil", on a copy, so the node's own label keeps its
    // '~'.
    std::replace(label.begin(), label.end(), '~', ' ');
    p.texts.push_back(Text{p.band[0] + p.band[2] / 2, p.band[1] + p.band[3] / 2,
                           gui_label_font(0, 3), 2, label});
    g_plain.push_back(p);
  }
}

// Every segment is a begin/end pair of its own, so separate ticks are not joined into one line.
void line(float x0, float y0, float x1, float y1)
{
  G_UI_bgn_line();
  G_UI_add_point(x0, y0);
  G_UI_add_point(x1, y1);
  G_UI_end_line();
}

// Replays g_plain with plain drawing calls. If work_out_plain has not run, the list is empty and
// nothing is drawn.
void draw_view_directly()
{
  for (const Plain &p : g_plain) {
    // r and t are the last pixels inside the box, hence the -1: a box at x = 1 that is 60.5 wide
    // ends at 60.5.
    const float x = p.box[0], y = p.box[1], r = x + p.box[2] - 1, t = y + p.box[3] - 1;
    G_UI_set_viewport(x, y, r, t);
    gui_draw_box(p.boxtype, x, y, p.box[2], p.box[3], 9, 2.0f, nullptr);
    G_UI_set_draw_color(0);
    G_UI_fill_rect(p.plot[0] - 1, p.plot[1] - 1, p.plot[0] + p.plot[2] + 1, p.plot[1] + p.plot[3] + 1);
    G_UI_set_draw_color(1);
    G_UI_set_line_width(2);
    line(p.plot[0], p.zy - 1, p.plot[0] + p.plot[2], p.zy - 1);
    line(p.zx, p.plot[1], p.zx, p.plot[1] + p.plot[3]);
    // Ticks are 5 pixels long, going down from the horizontal zero line and left from the vertical
    // one.
    for (float tx : p.xticks) line(tx, p.zy, tx, p.zy - 5);
    for (float ty : p.yticks) line(p.zx, ty, p.zx - 5, ty);
    G_UI_set_line_width(1);
    G_UI_set_draw_color(57);
    G_UI_fill_rect(p.band[0], p.band[1], p.band[0] + p.band[2] - 1, p.band[1] + p.band[3] - 1);
    G_UI_set_draw_color(1);
    for (const Text &s : p.texts) {
      G_UI_set_draw_font(s.font);
      // The second alignment depends on the first: texts with halign 2 (x tick labels, y title,
      // band label) use 4, the others use 2.
      G_UI_set_string_align(s.halign, s.halign == 2 ? 4 : 2);
      G_UI_draw_string(s.x, s.y, s.s.c_str());
    }
  }
  // The loop leaves the viewport on the last box, so it is set back to the whole page for whatever
  // is drawn next.
  G_UI_set_viewport(0, 0, kWidth - 1, kHeight - 1);
}

// ---- the demonstration view ----------------------------------------------

std::vector<Widget> g_demo;
// Used twice by make_demo: as the labels of the region dimension and as the category names on the
// x axis of the categorical widget.
char *g_regions[4] = {const_cast<char *>("North"), const_cast<char *>("East"),
                      const_cast<char *>("South"), const_cast<char *>("West")};
// Parallel to g_regions: South is the one region left unselected.
int g_selected[4] = {1, 1, 0, 1};
int g_colors[4] = {2, 3, 4, 7};
TESK_DIM_TEMPL g_region_dim;
// The node takes an array of dimension pointers, here with a single entry. It lives at file scope
// because the demo node keeps its address.
TESK_DIM_TEMPL *g_region_dims[1] = {&g_region_dim};
int g_region_sel[1] = {1};

// Builds the twelve demo widgets from a table. Only the one with a legend gets the region
// dimension attached.
void make_demo()
{
  g_region_dim.name = const_cast<char *>("Region");
  g_region_dim.label = const_cast<char *>("Region");
  g_region_dim.size = 4;
  g_region_dim.labels = g_regions;
  g_region_dim.selection = g_selected;
  g_region_dim.line_colors = g_colors;
  g_region_dim.type = TESK_DIM_NOMINAL;
  g_region_dim.some = 1;
  // The rows below are positional, so a new field or a changed order here has to be carried
  // through every row.
  struct Kind {
    const char *label;
    int boxtype, align, open;
    float x0, x1, y0, y1;
    int format, decimals, mesh, risk, categorical, legend;
  } kinds[] = {
      {"Energy demand", TESK_BOX_UP, 1, 1, 0, 100, 0, 5000, 1, 0, 0, 1, 0, 0},
      {"Price index", TESK_BOX_ROUNDED, 2, 1, -1, 1, -1, 1, 1, 1, 1, 1, 0, 0},
      {"Depletion risk", TESK_BOX_SHADOW, 1, 1, 0, 50, 0, 10, 1, 0, 0, 3, 0, 0},
      {"Supply by region", TESK_BOX_FRAME, 1, 1, 0, 3, 0, 400, 1, 0, 1, 1, 1, 1},
      {"Cost", TESK_BOX_BORDER, 3, 1, 0, 30, 0, 2.5f, 1, 1, 0, 1, 0, 0},
      {"Share", TESK_BOX_FLAT, 4, 1, 0, 1, 0, 100, 1, 1, 0, 1, 0, 0},
      {"Energy~supply", TESK_BOX_UP, 1, 0, 0, 1, 0, 1, 1, 0, 0, 1, 0, 0},
      {"Covered by its label", TESK_BOX_RSHADOW, 5, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 0},
      {"Emissions", TESK_BOX_DOWN, 1, 1, 0, 4e-12f, 0, 3e-9f, 2, 1, 0, 1, 0, 0},
      {"Reserves", TESK_BOX_RFLAT, 1, 1, 0, 3e30f, 0, 1e20f, 2, 0, 0, 1, 0, 0},
      {"Constant", TESK_BOX_UP, 1, 1, 5, 5, 2, 2, 1, 1, 0, 1, 0, 0},
      {"Learning risk", TESK_BOX_UP, 1, 1, 0, 100, 0, 1, 1, 1, 0, 2, 0, 0},
  };
  // The size must match the number of rows in kinds, which the loop indexes in step. As in
  // make_view, it is set before any element's address is stored.
  g_demo.resize(12);
  const float cw = (float)kWidth / 4, ch = (float)kHeight / 3;
  for (int i = 0; i < 12; i++) {
    const Kind &k = kinds[i];
    Widget &w = g_demo[i];
    TESK_VIEWNODE &n = w.node;
    n.type = TESK_TYPE_GRAPH;
    n.handler = graph_event;
    n.boxtype = k.boxtype;
    n.header = 1;
    n.color1 = 9, n.color2 = 0, n.header_color = 57;
    n.axis_color = 1, n.label_color = 1;
    n.label_size = 6, n.label_align = k.align;
    n.fitted_size[0] = n.fitted_size[1] = 6;
    n.border_width = 2.0f;
    n.mesh = k.mesh;
    n.risk = k.risk;
    n.risk_x = 60, n.risk_y = 6;
    n.texture_handle = n.header_texture_handle = -1;
    // The table is local, but its labels are string literals, which outlive it, so the node may
    // keep the pointer.
    n.label = const_cast<char *>(k.label);
    if (k.legend) n.dims = g_region_dims, n.seldims = g_region_sel, n.ndims = 1;
    w.legend = k.legend;
    w.inst.open = k.open;
    w.inst.node = &n;
    // Rows are counted from the top here, unlike in make_view: widgets 0 to 3 start at 880 - 293.3
    // + 4 = 590.7, and the last row at 4.
    w.box[0] = (i % 4) * cw + 4, w.box[1] = kHeight - (i / 4 + 1) * ch + 4;
    w.box[2] = cw - 8, w.box[3] = ch - 8;
    // A categorical axis carries the four region names and runs from 0 to 3, one unit per name;
    // the others pass no names and a count of 0.
    w.x = TESK_AXIS{k.x0, k.x1, 5, k.decimals, k.format, k.categorical,
                    k.categorical ? g_regions : nullptr, k.categorical ? 4 : 0, "t"};
    w.y = TESK_AXIS{k.y0, k.y1, 6, k.decimals, k.format, 0, nullptr, 0,
                    i == 0 ? "PJ*1000" : "value"};
  }
}

void draw_demo()
{
  for (Widget &w : g_demo) gui_draw_instance_box(&w.inst, nullptr, w.box);
}

// ---- the raster map ----------------------------------------------------------

constexpr int kCellsX = 720, kCellsY = 360;
// Left, bottom, width and height. raster_rows has the scale of 1.5 written in, so a change of this
// size or of the cell counts must be made there too.
constexpr float kMap[4] = {60, 100, 1080, 540}; // the map area: 1.5 pixels a cell

TESK_VIEWNODE *g_map = nullptr;
TESK_INSTANCE g_map_inst = {};
// Stays the owner of the values: the map node only points into this vector, which must not be
// resized after make_raster.
std::vector<float> g_cell_values;

// Builds a one-dimensional map variable with 720 * 360 = 259200 elements. The positions and the
// map window hang on the dimension, the values on the node.
void make_raster()
{
  const int n = kCellsX * kCellsY;
  TESK_DIM_TEMPL *dim = gui_new_dim_templ("cells", n, TESK_DIM_NOMINAL);
  gui_add_dim_templ(nullptr, dim);
  gui_set_dim_selected(dim, -1, 1);
  auto *d = static_cast<TESK_RASTER_DATA *>(calloc(1, sizeof(TESK_RASTER_DATA)));
  d->count = n;
  d->positions = static_cast<float *>(malloc(sizeof(float) * 2 * n));
  for (int c = 0; c < n; c++) {
    // Two floats per cell, x then y. Cells run left to right from the top row down while y grows
    // upwards: cell 0 is at (0, 359) and cell 721 at (1, 358).
    d->positions[2 * c] = (float)(c % kCellsX);
    d->positions[2 * c + 1] = (float)(kCellsY - 1 - c / kCellsX);
  }
  d->placed = n;
  d->windows[0] = TESK_MAP_WINDOW{strdup("World"), 0, (float)kCellsX, 0, (float)kCellsY};
  d->nwindows = 1;
  d->cw = d->ch = 1;
  dim->map = d;
  g_map = gui_new_viewnode(0, 0, 1, 1, TESK_CLASS_DOMAIN_VAR, "map", nullptr);
  change_item_type(g_map, TESK_TYPE_RASTER_MAP);
  gui_set_ndims(g_map, 1);
  gui_link_dim_node(g_map, dim, 0);
  g_map->seldims[0] = 1;
  TESK_RANGE_TEMPL *r = gui_new_range_templ("cells", 0, 1, 2, 1);
  gui_set_range(g_map, r);
  g_cell_values.resize(n);
  // The product of sine and cosine stays within -1 to 1, so the values stay within 0 to 1, the
  // range set on the node above. Cell 0 gets 0.5.
  for (int c = 0; c < n; c++)
    g_cell_values[c] = 0.5f + 0.5f * std::sin(c % kCellsX * 0.02f) * std::cos(c / kCellsX * 0.03f);
  g_map->data.values = g_cell_values.data();
  g_map->data.nelem = n;
  g_map->data.ntime = 1;
  g_map_inst.open = 1;
  g_map_inst.node = g_map;
}

void draw_raster() { gui_draw_raster(&g_map_inst, kMap[0], kMap[1], kMap[2], kMap[3]); }

// The rows the renderer paints, worked out once for the floor.
std::vector<unsigned char> raster_rows()
{
  const int w = (int)kMap[2], h = (int)kMap[3];
  std::vector<unsigned char> rows((size_t)w * h, 0);
  // Pixels per cell, 1080 / 720 and 540 / 360.
  const float s = 1.5f;
  for (int c = 0; c < kCellsX * kCellsY; c++) {
    const int ix = c % kCellsX, iy = kCellsY - c / kCellsX;
    // Stored as one byte per pixel and looked up in the 65-entry palette that main gives the
    // floor. The limits 0 and 1 match the map's range.
    const int e = gui_map_colour_index(g_map, g_cell_values[c], 0, 1);
    // Row 0 is the top. Both edges are truncated, so at 1.5 pixels a cell the rows are one and two
    // pixels high in turn: the first cell row covers pixel row 0, the second rows 1 and 2. Columns
    // work the same way, and the bounds on w and h keep the writes inside the buffer.
    for (int y = (int)((kCellsY + 1 - iy) * s - s); y < (int)((kCellsY + 1 - iy) * s) && y < h; y++)
      for (int x = (int)(ix * s); x < (int)(ix * s + s) && x < w; x++) rows[(size_t)y * w + x] = e;
  }
  return rows;
}

// Declared ahead because bench_edit uses it. It takes a plain function pointer, so only lambdas
// without captures can be passed.
void page(void (*draw)());

// ---- an "Edit free" drag step ------------------------------------------------

void display_size(TESK_DISPLAY *, float *w, float *h)
{
  *w = kWidth;
  *h = kHeight;
}

// One drag step of "Edit free" on a graph of the input main.FuelPrice given
// 10,000 points (the feedback only: the model is not rerun before the
// release), against one XOR line drawn directly. Prints nothing and
// returns false when the model cannot be loaded.
bool bench_edit(const char *model)
{
  // Everything is set up anew here, because bench_slider_drag unloads its model when it finishes.
  gui_viewmodel_init();
  if (!gui_load_model(model, 1)) return false;
  gui_render_init();
  // The hook reports the benchmark's page size as the display size.
  gui_viewmodel_hooks()->display_size = display_size;
  TESK_VIEW *view = gui_new_view("Edit");
  gui_make_root_container(view, "Edit");
  TESK_SCREEN *pane = gui_new_pane(2);
  gui_open_view(view, pane);
  // Done before the item is created, so that it lands in this view and pane.
  gui_set_creation_view(view, pane);
  TESK_VIEWNODE *n = gui_create_item_named("main.FuelPrice", gui_var_id("main.FuelPrice"),
                                           TESK_CLASS_DOMAIN_VAR, TESK_TYPE_GRAPH, 1, 1, 0.05f, 0.05f,
                                           0.9f, 0.9f, nullptr);
  if (!n) return false;
  change_item_type(n, TESK_TYPE_GRAPH);
  n->level = gui_model_slots()->MS_get_var_level(n->id);
  gui_domains_from_model(n);
  gui_dims_from_model(n);
  gui_set_range(n, gui_default_range_templ(n->id));
  // The values written below run from 100 - 60 = 40 to 100 + 60 = 160, so they fit within 0 to
  // 200.
  gui_set_range_limits(n->range, 0, 200);
  gui_set_domain_min(n->domains[0], 0);
  gui_set_domain_max(n->domains[0], 100);
  // The cast relies on the node already being a graph, so this has to come after change_item_type.
  static_cast<TESK_GRAPH_DATA *>(n->private_data)->mode = TESK_GRAPH_EDIT_FREE;
  // 10,000 points: the series replaced as a whole.
  const int points = 10000;
  if (!gui_read_vn_data(n, nullptr, -1.0) || !gui_copy_vn_data(n, GUI_TARGET_EDIT)) return false;
  std::vector<double> times(points);
  // Dividing by points - 1 makes the times cover the whole domain: the first is 0 and the last
  // exactly 100.
  for (int i = 0; i < points; i++) times[i] = i * 100.0 / (points - 1);
  // The old edit buffer is released before its pointer is overwritten. The new one comes from
  // malloc because it is released with free below.
  free(n->data.edit);
  float *values = static_cast<float *>(malloc(sizeof(float) * points));
  for (int i = 0; i < points; i++) values[i] = 100 + 60 * std::sin(i * 0.01f);
  n->data.edit = values;
  n->data.edit_count = points;
  n->data.replace = 1;
  if (!gui_write_vn_data(n, n->id, points, nullptr, times.data())) return false;
  free(n->data.edit);
  // Cleared so that the node does not keep a pointer to freed memory.
  n->data.edit = nullptr;
  TESK_INSTANCE *inst = gui_lookup_instance(n, pane);
  gui_open_instance(inst, 1);
  page([] {});
  G_UI_bgn_page(0);
  gui_draw_pane(pane);
  G_UI_end_page();
  float plot[4];
  gui_graph_plot(inst, plot);
  // fx and fy turn a fraction of the plot into a pixel and then into a fraction of the pane, which
  // is what gui_graph_mouse is given.
  auto fx = [&](float f) { return gui_pixel_to_frac_x(pane, plot[0] + f * plot[2]); };
  auto fy = [&](float f) { return gui_pixel_to_frac_y(pane, plot[1] + f * plot[3]); };
  // The drag needs a press first. Press and release both lie outside the timed loops, so only the
  // drag steps are measured.
  gui_graph_mouse(inst, TESK_EV_PRESS, fx(0.1f), fy(0.5f));
  std::vector<double> step, line, ratio;
  for (int r = 0; r < kRuns; r++) {
    const int steps = 20;
    double t0 = bench_cpu_ms();
    for (int i = 0; i < steps; i++) {
      // The position carries on from run to run, from 0.1 to 0.1 + 0.8 * 219 / 220 = 0.896, so the
      // pointer always moves right. The height switches between 0.3 and 0.7.
      const float f = 0.1f + 0.8f * (r * steps + i) / (kRuns * steps);
      gui_graph_mouse(inst, TESK_EV_DRAG, fx(f), fy(0.3f + 0.4f * (i % 2)));
    }
    double t1 = bench_cpu_ms();
    // The yardstick: the same number of steps, each opening a page of its own and drawing one XOR
    // line.
    for (int i = 0; i < steps; i++) {
      G_UI_bgn_page(0);
      G_UI_set_xor_color(2, n->color2);
      G_UI_set_draw_operation(1);
      G_UI_bgn_line();
      G_UI_add_point(plot[0], plot[1] + (i % 2) * plot[3]);
      G_UI_add_point(plot[0] + plot[2], plot[1] + plot[3] / 2);
      G_UI_end_line();
      // Drawing goes back to the normal operation before the page ends, so later drawing is not
      // XORed.
      G_UI_set_draw_operation(0);
      G_UI_end_page();
    }
    double t2 = bench_cpu_ms();
    step.push_back((t1 - t0) / steps);
    line.push_back((t2 - t1) / steps);
    // The ratio is taken within each run, where both halves met similar conditions. Its median can
    // therefore differ from the quotient of the two printed medians.
    ratio.push_back(step.back() / line.back());
  }
  gui_graph_mouse(inst, TESK_EV_RELEASE, fx(0.9f), fy(0.5f));
  std::printf("edit_points %d\n", points);
  std::printf("edit_free_step_ms %.3f\n", bench_median(step));
  std::printf("xor_line_ms %.3f\n", bench_median(line));
  std::printf("edit_step_ratio %.3f\n", bench_median(ratio));
  return true;
}

void page(void (*draw)())
{
  G_UI_bgn_page(1);
  draw();
  G_UI_end_page();
}

}  // namespace

// Sets up both views first, then either shows one of them or prints the figures in a fixed order.
// The order matters: the framed view is drawn before the plain one is worked out.
int main(int argc, char **argv)
{
  // Options count only when a number follows; a bare --demo falls through to the figures.
  const bool demo = argc > 2 && std::strcmp(argv[1], "--demo") == 0;
  const bool sliders = argc > 2 && std::strcmp(argv[1], "--sliders") == 0;
  // atoi gives 0 for text that is not a number, and 0 also means the figures are run.
  int show = argc > 2 && (demo || sliders || std::strcmp(argv[1], "--show") == 0) ? std::atoi(argv[2]) : 0;
  // Has to happen before the area is opened, since Qt reads the variable when the application
  // starts. The final 0 leaves a platform chosen by the user in place.
  if (!show) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  G_UI_object area = bench_open_area(kWidth, kHeight);

  make_view();
  make_demo();
  page(draw_view_through_frame);  // also fits the sizes the plain drawing uses
  G_UI_bgn_page(0);
  work_out_plain();
  G_UI_end_page();

  // bench_slider_drag returns 1 on success, which is turned into exit status 0.
  if (sliders) return bench_slider_drag(area, kWidth, kHeight, show) ? 0 : 1;
  if (show) {
    const double end = time(nullptr) + show;
    while (time(nullptr) < end) {
      G_UI_set_draw_area(area);
      page(demo ? draw_demo : draw_view_through_frame);
      // At most 20 events are taken per frame, so a flood of them can't hold up the redraw.
      for (int i = 0; i < 20 && G_UI_pending_event(); i++) G_UI_next_event();
      // 50 ms, which limits the view to about 20 frames a second.
      struct timespec pause = {0, 50 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
    return 0;
  }

  // The result is ignored: without the sample model only the slider figures are missing.
  bench_slider_drag(area, kWidth, kHeight, 0);
  const int repeat = 5;
  std::vector<double> a, b, ratio;
  // One untimed page, so that first-use costs don't count against the direct drawing; the framed
  // view has already been drawn once.
  page(draw_view_directly);
  // Both ways are timed in turn within each run, five pages each, so a slow spell of the machine
  // tends to hit both.
  for (int r = 0; r < kRuns; r++) {
    double t0 = bench_cpu_ms();
    for (int i = 0; i < repeat; i++) page(draw_view_through_frame);
    double t1 = bench_cpu_ms();
    for (int i = 0; i < repeat; i++) page(draw_view_directly);
    double t2 = bench_cpu_ms();
    a.push_back((t1 - t0) / repeat);
    b.push_back((t2 - t1) / repeat);
    ratio.push_back(a.back() / b.back());
  }
  std::printf("widgets %d\n", kCols * kRows);
  std::printf("view_frame_ms %.3f\n", bench_median(a));
  std::printf("view_direct_ms %.3f\n", bench_median(b));
  std::printf("view_ratio %.3f\n", bench_median(ratio));
  // The framed view antialiased against the classic look, alternating in
  // one run.
  std::vector<double> smooth, classic, aa_ratio;
  for (int r = 0; r < kRuns; r++) {
    G_UI_set_antialias(1);
    // One untimed page after each switch keeps the cost of changing over out of the figures.
    page(draw_view_through_frame);
    double t0 = bench_cpu_ms();
    for (int i = 0; i < repeat; i++) page(draw_view_through_frame);
    double t1 = bench_cpu_ms();
    // Being last in the loop, this also leaves antialiasing off for the measurements that follow.
    G_UI_set_antialias(0);
    page(draw_view_through_frame);
    double t2 = bench_cpu_ms();
    for (int i = 0; i < repeat; i++) page(draw_view_through_frame);
    double t3 = bench_cpu_ms();
    smooth.push_back((t1 - t0) / repeat);
    classic.push_back((t3 - t2) / repeat);
    aa_ratio.push_back(smooth.back() / classic.back());
  }
  std::printf("view_antialiased_ms %.3f\n", bench_median(smooth));
  std::printf("view_classic_ms %.3f\n", bench_median(classic));
  std::printf("view_antialias_ratio %.3f\n", bench_median(aa_ratio));
  bench_design_drag(kWidth, kHeight);

  make_raster();
  const std::vector<unsigned char> rows = raster_rows();
  std::vector<unsigned int> palette(65);
  // Entry 0 is opaque black, and entries 1 to 64 are greens from 64 to 127, so entry 1 is
  // 0xff004000. The floor is there for its cost, so its colours need not match the map's.
  for (int i = 0; i < 65; i++) palette[i] = 0xff000000u | (unsigned)(i < 1 ? 0 : 63 + i) << 8;
  RasterFloor *floor = raster_floor_new(kWidth, kHeight, (int)kMap[2], (int)kMap[3], palette.data(), 65);
  std::vector<double> rm, rf, rr;
  // An untimed first drawing, as for the views above.
  page(draw_raster);
  for (int r = 0; r < kRuns; r++) {
    double t0 = bench_cpu_ms();
    // The page is opened around the drawings: what is timed is the map.
    G_UI_bgn_page(0);
    for (int i = 0; i < repeat; i++) draw_raster();
    double t1 = bench_cpu_ms();
    G_UI_end_page();
    const double t1b = bench_cpu_ms();
    // The floor counts rows from the top while kMap counts from the bottom: 880 - (100 + 540) =
    // 240.
    for (int i = 0; i < repeat; i++)
      raster_floor_draw(floor, rows.data(), (int)kMap[0], kHeight - (int)(kMap[1] + kMap[3]));
    // Takes the time spent ending the page out of the floor's share. With t1 = 10, t1b = 12 and a
    // clock reading of 15, t2 is 13 and the floor gets 3.
    double t2 = bench_cpu_ms() - (t1b - t1);
    rm.push_back((t1 - t0) / repeat);
    rf.push_back((t2 - t1) / repeat);
    rr.push_back(rm.back() / rf.back());
  }
  raster_floor_free(floor);
  std::printf("raster_cells %d\n", kCellsX * kCellsY);
  std::printf("raster_map_ms %.3f\n", bench_median(rm));
  std::printf("raster_floor_ms %.3f\n", bench_median(rf));
  std::printf("raster_ratio %.3f\n", bench_median(rr));

  // The sample model beside this program's build folder, or the one named.
  std::string model = argc > 1 && argv[1][0] != '-' ? argv[1] : "";
  // A first argument starting with '-' is an option, not a model. A model named there is used by
  // bench_edit alone; the slider step finds its own.
  if (model.empty()) {
    // build/bin/bench_render finds build/models/trial1.mdl.
    char exe[4096] = {};
    // readlink writes no terminating zero, so the string below is built from the returned length.
    const ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string dir = len > 0 ? std::string(exe, (size_t)len) : std::string("./bench_render");
    dir = dir.substr(0, dir.rfind('/'));
    model = dir + "/../models/trial1.mdl";
  }
  // A skipped edit step is only reported; the exit status stays 0.
  if (!bench_edit(model.c_str())) std::printf("edit_skipped (no model at %s)\n", model.c_str());
  return 0;
}
