/* Resource identifiers of tw.exe. */
#pragma once

#define IDD_TW_SUMMARY 9001
#define IDC_TW_SUMMARY_TEXT 9002
