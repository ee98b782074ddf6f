/* Resource identifiers of twtray.exe. */
#pragma once

/* Icon groups. The pictures are drawn at build time by tools/tray_art.cpp. */
#define IDI_TWTRAY_APP 173   /* the program's own icon: 16, 32 and 48 pixels */
#define IDI_TWTRAY_BASE 221  /* wholly transparent, drawn over every finished gauge */
#define IDI_TWTRAY_BUSY 222  /* the small monitor shown while a RAM squeeze runs */

/* The hidden window and its pop-up menu. */
#define IDD_TWTRAY 102
#define IDR_TWTRAY_MENU 103

/* Commands of the pop-up menu. */
#define ID_TRAY_PROPERTIES 40002
#define ID_TRAY_ABOUT 40003
#define ID_TRAY_HELP 40004
#define ID_TRAY_EXIT 40005
#define ID_TRAY_ENABLE 40006
#define ID_TRAY_TASK_MANAGER 40007
#define ID_TRAY_BOOST 40008
#define ID_TRAY_EMPTY_CACHE 40009
