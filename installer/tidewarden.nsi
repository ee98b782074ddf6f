; Tidewarden setup program. It installs the service, the tray monitor, the control
; panel, the update library and the help file under Program Files, installs and
; starts the service, starts the tray monitor, and registers an uninstaller that
; stops and removes the service, the tray monitor's start at logon and the files.
; "/S" and "/verysilent" (what the control panel's update check passes) run it
; without any window; the same holds for the uninstaller.
;
; installer/CMakeLists.txt builds it with these defines:
;   TW_TARGET    x86-unicode for the 32-bit product, amd64-unicode for the 64-bit test build
;   TW_VERSION   the four version numbers, dotted
;   TW_SERVICE_EXE, TW_TRAY_EXE, TW_PANEL_EXE, TW_HELP_FILE   the files to install
;   TW_UPDATE_DLL  update.dll, defined only when the build makes it
;   TW_OUTFILE   the setup program to write
;
; Everything it runs or registers is named by its full path, quoted; nothing is
; taken from the current directory or the search path.

Unicode true
Target "${TW_TARGET}"
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestSupportedOS all

!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "WinMessages.nsh"

!define PRODUCT "Tidewarden"
!define PUBLISHER "Quenvolt"
!define SERVICE_NAME "Tidewarden Service"
!define TRAY_TITLE "Tidewarden Tray Icon"
!define PANEL_TITLE "Quenvolt Tidewarden"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tidewarden"
!define MENU_DIR "$SMPROGRAMS\Tidewarden"

Name "${PRODUCT}"
Caption "${PRODUCT} ${TW_VERSION} Setup"
UninstallCaption "${PRODUCT} Uninstall"
BrandingText "${PUBLISHER} ${PRODUCT}"
OutFile "${TW_OUTFILE}"
!if "${TW_TARGET}" == "amd64-unicode"
  InstallDir "$PROGRAMFILES64\Tidewarden"
!else
  InstallDir "$PROGRAMFILES\Tidewarden"
!endif
; An update goes into the folder of the installation it replaces.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${TW_VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PUBLISHER} ${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${TW_VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${TW_VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; "/verysilent" anywhere on the command line, in any letter case, runs silently
; like "/S", which the setup stub handles itself.
!macro SILENT_SWITCH un
  ${${un}GetParameters} $R0
  ClearErrors
  ${${un}GetOptions} $R0 "/verysilent" $R1
  ${IfNot} ${Errors}
    SetSilent silent
  ${EndIf}
  !if "${TW_TARGET}" == "amd64-unicode"
    SetRegView 64
  !endif
!macroend
Function .onInit
  !insertmacro SILENT_SWITCH ""
FunctionEnd
Function un.onInit
  !insertmacro SILENT_SWITCH "un."
FunctionEnd

; Asks the top-level window titled $R9 to close and waits (at most 10 s) until its
; process has ended, so that its files are free. The tray monitor writes its Run
; value once more on its way out, so the uninstaller must wait for its end before
; it deletes that value.
!macro CLOSE_WINDOW_FUNCTION un
Function ${un}CloseProgramWindow
  FindWindow $0 "" "$R9"
  ${If} $0 P<> 0
    System::Call 'user32::GetWindowThreadProcessId(p r0, *i 0 r1)'
    System::Call 'kernel32::OpenProcess(i 0x00100000, i 0, i r1) p .r2'
    DetailPrint "Closing $R9..."
    SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
    ${If} $2 P<> 0
      System::Call 'kernel32::WaitForSingleObject(p r2, i 10000) i .r3'
      System::Call 'kernel32::CloseHandle(p r2)'
    ${EndIf}
  ${EndIf}
FunctionEnd
!macroend
!insertmacro CLOSE_WINDOW_FUNCTION ""
!insertmacro CLOSE_WINDOW_FUNCTION "un."

; Waits (at most 10 s) until the file $R9 can be deleted, then deletes it: a service
; that has just reported its stop may still hold its program file for a moment.
!macro DELETE_FILE_FUNCTION un
Function ${un}DeleteWhenFree
  StrCpy $R8 0
  ${Do}
    ClearErrors
    Delete "$R9"
    ${IfNot} ${Errors}
    ${OrIf} $R8 >= 40
      ${Break}
    ${EndIf}
    IntOp $R8 $R8 + 1
    Sleep 250
  ${Loop}
FunctionEnd
!macroend
!insertmacro DELETE_FILE_FUNCTION ""
!insertmacro DELETE_FILE_FUNCTION "un."

; The tray monitor and the control panel are asked to close and the service is
; stopped, so that an update can replace their files.
!macro STOP_PROGRAMS un
  StrCpy $R9 "${TRAY_TITLE}"
  Call ${un}CloseProgramWindow
  StrCpy $R9 "${PANEL_TITLE}"
  Call ${un}CloseProgramWindow
  DetailPrint "Stopping the ${SERVICE_NAME}..."
  nsExec::ExecToLog '"$SYSDIR\net.exe" stop "${SERVICE_NAME}"'
  Pop $0
!macroend

!macro DELETE_PROGRAM_FILES un
  StrCpy $R9 "$INSTDIR\twsrv.exe"
  Call ${un}DeleteWhenFree
  StrCpy $R9 "$INSTDIR\twtray.exe"
  Call ${un}DeleteWhenFree
  StrCpy $R9 "$INSTDIR\tw.exe"
  Call ${un}DeleteWhenFree
  StrCpy $R9 "$INSTDIR\update.dll"
  Call ${un}DeleteWhenFree
  Delete "$INSTDIR\tidewarden.chm"
!macroend

Section "Tidewarden"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  ; Also for a first installation: a tray monitor or service from another folder
  ; would otherwise keep running beside the new ones.
  !insertmacro STOP_PROGRAMS ""
  !insertmacro DELETE_PROGRAM_FILES ""

  File "/oname=twsrv.exe" "${TW_SERVICE_EXE}"
  File "/oname=twtray.exe" "${TW_TRAY_EXE}"
  File "/oname=tw.exe" "${TW_PANEL_EXE}"
  File "/oname=tidewarden.chm" "${TW_HELP_FILE}"
  !ifdef TW_UPDATE_DLL
    File "/oname=update.dll" "${TW_UPDATE_DLL}"
  !endif

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PUBLISHER} ${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${TW_VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\tw.exe",0'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  CreateDirectory "${MENU_DIR}"
  CreateShortcut "${MENU_DIR}\Tidewarden Control Panel.lnk" "$INSTDIR\tw.exe"
  CreateShortcut "${MENU_DIR}\Tidewarden Tray Monitor.lnk" "$INSTDIR\twtray.exe"
  CreateShortcut "${MENU_DIR}\Tidewarden Help.lnk" "$INSTDIR\tidewarden.chm"
  CreateShortcut "${MENU_DIR}\Uninstall Tidewarden.lnk" "$INSTDIR\uninstall.exe"

  ; "-install" registers the service for automatic start from this folder,
  ; replacing one registered from elsewhere; the service manager then starts it.
  DetailPrint "Installing the ${SERVICE_NAME}..."
  nsExec::ExecToLog '"$INSTDIR\twsrv.exe" -install'
  Pop $0
  DetailPrint "Starting the ${SERVICE_NAME}..."
  nsExec::ExecToLog '"$SYSDIR\net.exe" start "${SERVICE_NAME}"'
  Pop $0

  ; The tray monitor starts at every logon; it writes this value itself as well.
  WriteRegStr HKLM "${RUN_KEY}" "Tidewarden" '"$INSTDIR\twtray.exe"'
  DetailPrint "Starting the tray monitor..."
  Exec '"$INSTDIR\twtray.exe"'
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  !insertmacro STOP_PROGRAMS "un."
  ${If} ${FileExists} "$INSTDIR\twsrv.exe"
    DetailPrint "Removing the ${SERVICE_NAME}..."
    nsExec::ExecToLog '"$INSTDIR\twsrv.exe" -remove'
    Pop $0
  ${EndIf}
  DeleteRegValue HKLM "${RUN_KEY}" "Tidewarden"

  !insertmacro DELETE_PROGRAM_FILES "un."
  Delete "${MENU_DIR}\Tidewarden Control Panel.lnk"
  Delete "${MENU_DIR}\Tidewarden Tray Monitor.lnk"
  Delete "${MENU_DIR}\Tidewarden Help.lnk"
  Delete "${MENU_DIR}\Uninstall Tidewarden.lnk"
  RMDir "${MENU_DIR}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
