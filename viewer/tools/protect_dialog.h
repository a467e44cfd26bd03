/* View protection: the Protect View dialog "TESK: Protect View" chooses the
 * menu items a view offers and sets its password; the password dialog
 * confirms a new password ("TESK: Confirm Password") or unlocks a protected
 * view ("TESK: Unprotect view"). The password itself is kept only while the
 * dialogs are in use and goes to the view model, which stores a salted
 * digest; both password fields are masked. */
#ifndef TESK_PROTECT_DIALOG_H
#define TESK_PROTECT_DIALOG_H

#include "panelkit.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { TESK_PV_LIST, TESK_PV_PASSWORD, TESK_PV_CANCEL, TESK_PV_OK, TESK_PV_DIALOG,
       TESK_PW_FIELD, TESK_PW_CANCEL, TESK_PW_OK, TESK_PW_DIALOG, TESK_PV_COUNT };

/* Builds both dialogs, hidden (once). */
void gui_create_protect_dialogs(void);
/* The Protect menu item: the Protect View dialog for an unprotected current
 * view, the unlocking password dialog for a protected one. */
void gui_protect_view(void);
/* 1 while the Protect View dialog / the password dialog is open. */
int gui_protect_dialog_is_open(void);
int gui_password_dialog_is_open(void);
/* Control `which` (null before the dialogs are built). */
G_UI_object gui_protect_dialog_object(int which);
/* What the control does when the user uses it (Enter in a field, a button
 * pressed; the list needs nothing until Ok or Cancel). */
void gui_protect_dialog_use(int which);

#ifdef __cplusplus
}
#endif

#endif
