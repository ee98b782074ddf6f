/* Resource identifiers of tw.exe: dialog templates, controls, commands and the
   generated skin pictures. */
#pragma once

/* Strings */
#define IDS_ABOUTBOX 101

/* Dialog templates */
#define IDD_MAIN 102
#define IDD_MEMORY_STATUS 129
#define IDD_SETTINGS 130
#define IDD_ADVANCED 131
#define IDD_MEMORY_FURLEX 132
#define IDD_DATA_SAFE 133
#define IDD_WINDOWS_TUNING 134
#define IDD_OPTIMIZE 220
#define IDD_ABOUT 327

/* Icon and cursor */
#define IDI_MAIN 143
#define IDC_HAND_CURSOR 343

/* Controls of the main window's template */
#define IDC_AUTO_CLOSE 1072
#define IDC_HELP_BUTTON 1110

/* Commands of the main window (its buttons); pages post them too */
#define ID_PAGE_STATUS 2102
#define ID_PAGE_SETTINGS 2103
#define ID_PAGE_FURLEX 2104
#define ID_PAGE_DATA_SAFE 2105
#define ID_PAGE_ADVANCED 2106
#define ID_PAGE_TUNING 2107
#define ID_ABOUT 2108
#define ID_CLOSE 2109
#define ID_PAGE_OPTIMIZE 2110
#define ID_UPDATE 2115

/* The About item of the system menu */
#define IDM_ABOUTBOX 16

/* Main window skin */
#define IDB_PAGE_BACKGROUND 262
#define IDB_PAGE_BOTTOM 263
#define IDB_BANNER 264
#define IDB_NAVIGATION 265
#define IDB_PAGE_RIGHT_EDGE 266
#define IDB_TITLE_LEFT 267
#define IDB_TITLE_MIDDLE 268
#define IDB_TITLE_RIGHT 269

/* Button strips: three frames side by side (normal, pressed, highlighted) */
#define IDB_BUTTON_ADVANCED 273
#define IDB_BUTTON_DATA_SAFE 274
#define IDB_BUTTON_STATUS 275
#define IDB_BUTTON_FURLEX 276
#define IDB_BUTTON_OPTIMIZE 277
#define IDB_BUTTON_SETTINGS 278
#define IDB_BUTTON_TUNING 279
#define IDB_BUTTON_UPDATE 346
#define IDB_BUTTON_HELP 287
#define IDB_BUTTON_ABOUT 288
#define IDB_BUTTON_CLOSE 289
#define IDB_STOP_NOW 280
#define IDB_START_NOW 281
#define IDB_OPTIMIZE_NOW 302
#define IDB_DEFAULT_INTERVAL 303
#define IDB_EMPTY_CACHE 304
#define IDB_SAVE_PROFILE 305
#define IDB_LOAD_PROFILE 306
#define IDB_ABOUT_OK 345

/* Page pictures */
#define IDB_PICTURE_CACHE 290
#define IDB_PICTURE_OPTIMIZE 292
#define IDB_PICTURE_DATA_SAFE 296
#define IDB_PICTURE_FURLEX 297
#define IDB_PICTURE_PROFILES 298
#define IDB_PICTURE_SETTINGS 299
#define IDB_PICTURE_TUNING 301
#define IDB_PICTURE_ADVANCED 307
#define IDB_SEPARATOR 339
#define IDB_GROOVE_LEFT 308
#define IDB_GROOVE_MIDDLE 309
#define IDB_GROOVE_RIGHT 310

/* Memory status page */
#define IDB_METER 282
#define IDB_METER_SEGMENT 283
#define IDB_STATUS_RIBBON 293
#define IDB_CHART_RIGHT_SHADOW 294
#define IDB_CHART_BOTTOM_SHADOW 295

/* Bar gauge pieces by style: left end, middle, right end */
#define IDB_BAR_STYLE1_LEFT 311
#define IDB_BAR_STYLE1_MIDDLE 312
#define IDB_BAR_STYLE1_RIGHT 313
#define IDB_BAR_STYLE3_LEFT 314
#define IDB_BAR_STYLE3_MIDDLE 315
#define IDB_BAR_STYLE3_RIGHT 316
#define IDB_BAR_STYLE2_LEFT 317
#define IDB_BAR_STYLE2_MIDDLE 318
#define IDB_BAR_STYLE2_RIGHT 319
#define IDB_BAR_STYLE4_LEFT 320
#define IDB_BAR_STYLE4_MIDDLE 321
#define IDB_BAR_STYLE4_RIGHT 322
#define IDB_BAR_STYLE5_LEFT 323
#define IDB_BAR_STYLE5_MIDDLE 324
#define IDB_BAR_STYLE5_RIGHT 325

/* About box */
#define IDB_ABOUT_BACKGROUND 326

/* Service setup dialog */
#define IDD_SETUP 211
#define IDC_SETUP_LIST 1111
