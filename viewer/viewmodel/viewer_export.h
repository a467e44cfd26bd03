/* Export macro of the records and helpers every room of the viewer shares
   (the viewer state record, the message boxes, the drawing windows). */
#ifndef TESK_VIEWER_EXPORT_H
#define TESK_VIEWER_EXPORT_H

#define VIEWER_API __attribute__((visibility("default")))

#endif
