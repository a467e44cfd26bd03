/* Export macro of the viewer shell library. */
#ifndef TESK_SHELL_API_H
#define TESK_SHELL_API_H

#define SHELL_API __attribute__((visibility("default")))

#endif
