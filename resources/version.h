/* The one version of all Tidewarden programs. The update check compares the
   "FileVersion" text of the version resource, so it keeps the "1, 0, 0, 1" form. */
#pragma once

#define TW_VERSION_MAJOR 1
#define TW_VERSION_MINOR 0
#define TW_VERSION_PATCH 0
#define TW_VERSION_BUILD 1

#define TW_VERSION_NUMBERS TW_VERSION_MAJOR, TW_VERSION_MINOR, TW_VERSION_PATCH, TW_VERSION_BUILD
#define TW_VERSION_TEXT "1, 0, 0, 1"

#define TW_COMPANY_NAME "Quenvolt"
#define TW_PRODUCT_NAME "Quenvolt Tidewarden"
#define TW_COPYRIGHT "Copyright (C) 2026 Quenvolt"
