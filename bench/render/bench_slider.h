// The slider drag step of bench_render: prints its figures, one a line.
#ifndef BENCH_SLIDER_H
#define BENCH_SLIDER_H

#include "panelkit.h"

// Runs the drag step on the sample model in a drawing area of the given
// size. 0 when the model could not be loaded (a line says so). With show
// above 0 the slider is dragged to and fro for that many seconds, to look
// at, and nothing is printed.
int bench_slider_drag(G_UI_object area, int width, int height, int show);

#endif
