// The drawing form of panelkit-demo.
#ifndef PANELKIT_DEMO_DRAWING_H
#define PANELKIT_DEMO_DRAWING_H

#include "panelkit.h"

// Builds the "Drawing" form: a drawing area showing every primitive, a
// picture and a texture, and a button that prints the area into
// panelkit-demo.pdf. Returns the form (hidden until opened).
G_UI_object demo_build_drawing_form();

#endif
