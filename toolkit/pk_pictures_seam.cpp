// pk_pictures_seam.cpp - stand-in for the picture conversion until the
// pictures code provides the real one (which overrides this weak symbol).
#include "pk_object.h"

__attribute__((weak)) QImage pk_picture_image(G_UI_picture picture) {
  (void)picture;
  return QImage();
}
