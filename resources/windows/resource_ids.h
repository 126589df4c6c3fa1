/* Resource ids of the wizard window, shared by its resource script and its code. */
#pragma once

#define IDD_MAIN_DIALOG 102
#define IDI_WINDOW_ICON 128
#define IDB_BACKGROUND 162
#define IDB_WIZARD_BUTTON 165
#define IDC_PROGRESS_BAR 1000
#define IDC_BLACK_FRAME 1002
#define IDC_WIZARD_BUTTON 1007
#define IDC_COMBO_BOX 1010
