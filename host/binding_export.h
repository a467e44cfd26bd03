/* The one export macro of the model binding library `teskbinding`.
   Everything not marked with it stays hidden (-fvisibility=hidden). */
#ifndef TESK_BINDING_EXPORT_H
#define TESK_BINDING_EXPORT_H

#define TESK_BINDING_API __attribute__((visibility("default")))

#endif
