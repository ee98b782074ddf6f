; Tidewarden setup program. One setup program for 32-bit and 64-bit Windows: it
; carries the programs of both builds and installs the 64-bit ones on 64-bit (x64)
; Windows, into the 64-bit Program Files and the 64-bit registry view, and the
; 32-bit ones everywhere else. It installs the service, the tray monitor, the
; control panel, the update library and the help file, installs and starts the
; service, starts the tray monitor with the logged-on user's ordinary rights, and
; registers an uninstaller that stops and removes the service, the tray monitor's
; start at logon and the files; the settings stay for a later installation.
; "/S" and "/verysilent" (what the control panel's update check passes) run it
; without any window; the same holds for the uninstaller.
;
; installer/CMakeLists.txt builds it with these defines:
;   TW_TARGET      the stub: x86-unicode for the product, which must start on
;                  32-bit Windows; amd64-unicode for the same setup program where
;                  only 64-bit code can run (the Wine suite on such a machine)
;   TW_VERSION     the four version numbers, dotted
;   TW_PROGRAMS32, TW_PROGRAMS64   the folders holding twsrv.exe, twtray.exe,
;                  tw.exe and update.dll of the 32-bit and of the 64-bit build
;   TW_HELP_FILE   tidewarden.chm (the same for both)
;   TW_POLICY_DIR  the administrative templates (tidewarden.admx, en-US\tidewarden.adml)
;   TW_OUTFILE     the setup program to write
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
!include "x64.nsh"

!define PRODUCT "Tidewarden"
!define PUBLISHER "Quenvolt"
!define SERVICE_NAME "Tidewarden Service"
!define TRAY_TITLE "Tidewarden Tray Icon"
!define PANEL_TITLE "Quenvolt Tidewarden"
!define SETTINGS_KEY "SOFTWARE\Quenvolt\Tidewarden"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tidewarden"
!define MENU_DIR "$SMPROGRAMS\Tidewarden"

; A folder outside Program Files gets this: owned by the administrators, nothing
; inherited from above, administrators and the system in full control, users may
; read and run (FILE_GENERIC_READ | FILE_GENERIC_EXECUTE). Folders and files
; inside inherit it.
!define PROTECTED_FOLDER_SDDL "O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"

; The size of STARTUPINFOW for this stub.
!if ${NSIS_PTR_SIZE} > 4
  !define STARTUPINFO_SIZE 104
!else
  !define STARTUPINFO_SIZE 68
!endif

Name "${PRODUCT}"
Caption "${PRODUCT} ${TW_VERSION} Setup"
UninstallCaption "${PRODUCT} Uninstall"
BrandingText "${PUBLISHER} ${PRODUCT}"
OutFile "${TW_OUTFILE}"
; No InstallDir: .onInit chooses the folder when "/D=" did not.
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${TW_VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PUBLISHER} ${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${TW_VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${TW_VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}"

Page directory "" "" DirectoryLeave
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Var Programs64       ; 1 where the 64-bit programs are (to be) installed
Var EarlierFolder    ; the folder of the installation this one replaces
Var OldInstallation  ; the folder of a 32-bit installation on 64-bit Windows, replaced by this one

; "/verysilent" anywhere on the command line, in any letter case, runs silently
; like "/S", which the setup stub handles itself. The 64-bit programs go with the
; 64-bit registry view: their settings, Run value and uninstall entry live there.
; Only x64 Windows gets them; 32-bit Windows and anything else that runs the
; 32-bit stub (every Windows on ARM runs 32-bit x86 programs) gets the 32-bit
; programs.
!macro INIT un
  ${${un}GetParameters} $R0
  ClearErrors
  ${${un}GetOptions} $R0 "/verysilent" $R1
  ${IfNot} ${Errors}
    SetSilent silent
  ${EndIf}
  StrCpy $Programs64 0
  ${If} ${IsNativeAMD64}
    StrCpy $Programs64 1
    SetRegView 64
  ${EndIf}
!macroend

Function .onInit
  !insertmacro INIT ""
  ${If} $Programs64 == 1
    SetRegView 32
    ReadRegStr $OldInstallation HKLM "${UNINSTALL_KEY}" "InstallLocation"
    SetRegView 64
  ${EndIf}
  ; Without "/D=", an update goes into the folder of the installation it
  ; replaces; the 32-bit programs' folder on 64-bit Windows is not that: the
  ; 64-bit ones belong in the 64-bit Program Files.
  ReadRegStr $EarlierFolder HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $INSTDIR == ""
    StrCpy $INSTDIR $EarlierFolder
  ${EndIf}
  ${If} $INSTDIR == ""
    Call DefaultInstallFolder
    Pop $INSTDIR
  ${EndIf}
FunctionEnd

Function un.onInit
  !insertmacro INIT "un."
FunctionEnd

; Pushes the folder a first installation goes into.
Function DefaultInstallFolder
  ${If} $Programs64 == 1
    Push "$PROGRAMFILES64\${PRODUCT}"
  ${Else}
    Push "$PROGRAMFILES32\${PRODUCT}"
  ${EndIf}
FunctionEnd

; The folder check for $INSTDIR. Program Files lets only administrators change
; what is inside, and so does a folder that this setup program protects itself.
; Refused: a folder that is, or lies under, a link (whoever made the link can
; point it elsewhere), an existing folder that another user owns (it may already
; hold libraries that the programs would load), and a drive without permissions.
; Out: $R1 the folder's full path, $R2 1 when it needs protecting, $R3 the
; outermost folder of the path that does not exist yet ("" if none), $R0 the
; reason for a refusal ("" when the folder is accepted).
Function CheckInstallFolder
  StrCpy $R0 ""
  StrCpy $R2 0
  StrCpy $R3 ""
  System::Call 'kernel32::GetFullPathNameW(w "$INSTDIR", i ${NSIS_MAX_STRLEN}, w .R1, p 0) i .r0'
  ${If} $0 = 0
    StrCpy $R1 $INSTDIR
  ${EndIf}
  ; Short (8.3) names spelled out, where the folder exists already.
  System::Call 'kernel32::GetLongPathNameW(w R1, w .r1, i ${NSIS_MAX_STRLEN}) i .r0'
  ${If} $0 <> 0
    StrCpy $R1 $1
  ${EndIf}
  Push $R1
  Push "$PROGRAMFILES64"
  Call IsInFolder
  Pop $0
  Push $R1
  Push "$PROGRAMFILES32"
  Call IsInFolder
  Pop $1
  ${If} $0 == 1
  ${OrIf} $1 == 1
    Return
  ${EndIf}
  StrCpy $R2 1

  ; Every folder of the path, from the innermost up to (not including) the drive;
  ; once one exists, so do those above it.
  StrCpy $2 $R1
  StrCpy $5 0
  ${Do}
    StrLen $3 $2
    ${If} $3 <= 3
      ${Break}
    ${EndIf}
    System::Call 'kernel32::GetFileAttributesW(w r2) i .r3'
    ${If} $3 = -1
      ${If} $5 = 0
        StrCpy $R3 $2
      ${EndIf}
    ${Else}
      StrCpy $5 1
      IntOp $4 $3 & 0x400  ; FILE_ATTRIBUTE_REPARSE_POINT
      ${If} $4 <> 0
        StrCpy $R0 'The folder "$2" is a link to another place; whoever made it can point it elsewhere and replace the programs there.'
        Return
      ${EndIf}
    ${EndIf}
    ${GetParent} $2 $2
  ${Loop}

  ${If} $R3 != $R1
    Call CheckFolderOwner
    ${If} $R0 != ""
      Return
    ${EndIf}
  ${EndIf}

  System::Call 'kernel32::GetVolumePathNameW(w R1, w .r2, i ${NSIS_MAX_STRLEN}) i .r0'
  ${If} $0 <> 0
    System::Call 'kernel32::GetVolumeInformationW(w r2, p 0, i 0, p 0, p 0, *i .r3, p 0, i 0) i .r0'
  ${EndIf}
  IntOp $3 $3 & 0x8  ; FILE_PERSISTENT_ACLS
  ${If} $0 = 0
  ${OrIf} $3 = 0
    StrCpy $R0 'The folder "$R1" is on a drive without file permissions (such as FAT32), where every user could replace the programs.'
  ${EndIf}
FunctionEnd

; Pops the folder, then the path; pushes 1 when the path is that folder or lies in it.
Function IsInFolder
  Exch $0  ; folder
  Exch
  Exch $1  ; path
  Push $2
  Push $3
  StrLen $2 $0
  StrCpy $3 $1 $2
  ${If} $3 == $0
    StrCpy $3 $1 1 $2
    ${If} $3 == ""
    ${OrIf} $3 == "\"
      StrCpy $0 1
    ${Else}
      StrCpy $0 0
    ${EndIf}
  ${Else}
    StrCpy $0 0
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; The existing folder $R1 must belong to the administrators, the system or the
; user running this setup program; otherwise $R0 says why not.
Function CheckFolderOwner
  System::Call 'advapi32::GetNamedSecurityInfoW(w R1, i 1, i 1, *p .r5, p 0, p 0, p 0, *p .r6) i .r0'
  ${If} $0 <> 0
    StrCpy $R0 'The owner of the folder "$R1" cannot be read (error $0).'
    Return
  ${EndIf}
  System::Call 'advapi32::IsWellKnownSid(p r5, i 26) i .r0'  ; WinBuiltinAdministratorsSid
  ${If} $0 = 0
    System::Call 'advapi32::IsWellKnownSid(p r5, i 22) i .r0'  ; WinLocalSystemSid
  ${EndIf}
  ${If} $0 = 0
    ; TOKEN_USER: the user's SID pointer comes first.
    System::Call 'kernel32::GetCurrentProcess() p .r1'
    System::Call 'advapi32::OpenProcessToken(p r1, i 0x8, *p .r1) i .r0'  ; TOKEN_QUERY
    ${If} $0 <> 0
      System::Alloc 512
      Pop $2
      System::Call 'advapi32::GetTokenInformation(p r1, i 1, p r2, i 512, *i 0) i .r0'  ; TokenUser
      ${If} $0 <> 0
        System::Call '*$2(p .r3)'
        System::Call 'advapi32::EqualSid(p r5, p r3) i .r0'
      ${EndIf}
      System::Free $2
      System::Call 'kernel32::CloseHandle(p r1)'
    ${EndIf}
  ${EndIf}
  System::Call 'kernel32::LocalFree(p r6)'
  ${If} $0 = 0
    StrCpy $R0 'The folder "$R1" belongs to another user, who may have put programs or libraries in it that Tidewarden would load.'
  ${EndIf}
FunctionEnd

; Pops a refusal reason and shows it with what to do instead.
Function ShowFolderRefusal
  Exch $0
  Push $1
  Call DefaultInstallFolder
  Pop $1
  DetailPrint "$0"
  MessageBox MB_OK|MB_ICONSTOP "$0$\r$\n$\r$\nThe Tidewarden Service runs with the rights of the system, so its folder must be one that only administrators can change. Install Tidewarden in $\"$1$\" or in a new folder on a drive with permissions (NTFS)." /SD IDOK
  Pop $1
  Pop $0
FunctionEnd

; The folder page: a refused folder keeps the user on the page.
Function DirectoryLeave
  Call CheckInstallFolder
  ${If} $R0 != ""
    Push $R0
    Call ShowFolderRefusal
    Abort
  ${EndIf}
FunctionEnd

; Gives the folder $0 the protected permissions; $0 becomes the error code (0: done).
Function ProtectFolder
  System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "${PROTECTED_FOLDER_SDDL}", i 1, *p .r1, p 0) i .r2'
  ${If} $2 = 0
    System::Call 'kernel32::GetLastError() i .r0'
    Return
  ${EndIf}
  System::Call 'advapi32::GetSecurityDescriptorOwner(p r1, *p .r2, *i 0)'
  System::Call 'advapi32::GetSecurityDescriptorDacl(p r1, *i 0, *p .r3, *i 0)'
  ; OWNER | DACL | PROTECTED_DACL_SECURITY_INFORMATION
  System::Call 'advapi32::SetNamedSecurityInfoW(w r0, i 1, i 0x80000005, p r2, p 0, p r3, p 0) i .r0'
  System::Call 'kernel32::LocalFree(p r1)'
FunctionEnd

; Checks and creates the installation folder before anything else changes; a
; folder outside Program Files gets permissions that only administrators and the
; system can change, and so does the outermost folder this creates for it. A
; refused folder ends the installation with nothing changed.
Function PrepareInstallFolder
  Call CheckInstallFolder
  ${If} $R0 != ""
    Push $R0
    Call ShowFolderRefusal
    Abort
  ${EndIf}
  ClearErrors
  CreateDirectory "$R1"
  ${If} ${Errors}
    Push 'The folder "$R1" cannot be created.'
    Call ShowFolderRefusal
    Abort
  ${EndIf}
  ${If} $R2 == 1
    DetailPrint "Allowing only administrators to change $R1..."
    ${If} $R3 != ""
    ${AndIf} $R3 != $R1
      StrCpy $0 $R3
      Call ProtectFolder
      ${If} $0 <> 0
        Push 'The permissions of the folder "$R3" cannot be set (error $0).'
        Call ShowFolderRefusal
        Abort
      ${EndIf}
    ${EndIf}
    StrCpy $0 $R1
    Call ProtectFolder
    ${If} $0 <> 0
      Push 'The permissions of the folder "$R1" cannot be set (error $0).'
      Call ShowFolderRefusal
      Abort
    ${EndIf}
  ${EndIf}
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

!macro DELETE_PROGRAM_FILES un dir
  StrCpy $R9 "${dir}\twsrv.exe"
  Call ${un}DeleteWhenFree
  StrCpy $R9 "${dir}\twtray.exe"
  Call ${un}DeleteWhenFree
  StrCpy $R9 "${dir}\tw.exe"
  Call ${un}DeleteWhenFree
  StrCpy $R9 "${dir}\update.dll"
  Call ${un}DeleteWhenFree
  Delete "${dir}\tidewarden.chm"
  Delete "${dir}\PolicyDefinitions\en-US\tidewarden.adml"
  RMDir "${dir}\PolicyDefinitions\en-US"
  Delete "${dir}\PolicyDefinitions\tidewarden.admx"
  RMDir "${dir}\PolicyDefinitions"
!macroend

!macro PROGRAM_FILES dir
  File "/oname=twsrv.exe" "${dir}/twsrv.exe"
  File "/oname=twtray.exe" "${dir}/twtray.exe"
  File "/oname=tw.exe" "${dir}/tw.exe"
  File "/oname=update.dll" "${dir}/update.dll"
!macroend

; The 32-bit programs on 64-bit Windows keep their settings in the 32-bit
; registry view, the 64-bit ones in the 64-bit view. Where the 64-bit view has no
; settings yet, the 32-bit installation's are copied over, with their types
; (numbers and texts are all the programs store).
Function CopySettingsFrom32BitView
  SetRegView 64
  EnumRegValue $0 HKLM "${SETTINGS_KEY}" 0
  ${If} $0 != ""
    Return
  ${EndIf}
  StrCpy $1 0
  ${Do}
    SetRegView 32
    EnumRegValue $0 HKLM "${SETTINGS_KEY}" $1
    ${If} $0 == ""
      ${Break}
    ${EndIf}
    ClearErrors
    ReadRegDWORD $2 HKLM "${SETTINGS_KEY}" $0
    ${IfNot} ${Errors}
      SetRegView 64
      WriteRegDWORD HKLM "${SETTINGS_KEY}" $0 $2
    ${Else}
      ClearErrors
      ReadRegStr $2 HKLM "${SETTINGS_KEY}" $0
      ${IfNot} ${Errors}
        SetRegView 64
        WriteRegStr HKLM "${SETTINGS_KEY}" $0 $2
      ${EndIf}
    ${EndIf}
    IntOp $1 $1 + 1
  ${Loop}
  SetRegView 64
FunctionEnd

; An earlier installation in another folder than $INSTDIR, named by $R7, leaves:
; its files (only what it installed) and the folder when nothing else is in it.
; Its service and tray monitor are stopped already.
Function RemoveEarlierFolder
  ${If} $R7 == ""
  ${OrIf} $R7 == $INSTDIR
    Return
  ${EndIf}
  DetailPrint "Removing the earlier installation in $R7..."
  !insertmacro DELETE_PROGRAM_FILES "" "$R7"
  Delete "$R7\uninstall.exe"
  RMDir "$R7"
FunctionEnd

; A 32-bit installation on 64-bit Windows makes way for the 64-bit one: its files
; and folder, its uninstall entry and its Run value go, and its settings come along.
Function RemoveOld32BitInstallation
  DetailPrint "Replacing the 32-bit installation in $OldInstallation..."
  StrCpy $R7 $OldInstallation
  Call RemoveEarlierFolder
  Call CopySettingsFrom32BitView
  SetRegView 32
  DeleteRegValue HKLM "${RUN_KEY}" "Tidewarden"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  SetRegView 64
FunctionEnd

; Starts the tray monitor $R9 with the ordinary rights of the user whose desktop
; this is: an elevated monitor never hears from a restarted shell. The shell's
; token is that user's; without a shell, this process's own. Where that token is
; an elevated one with a limited twin, the twin is taken. Where the system hands
; out no usable token (a limited twin is only good for identification without
; the system's own rights), the monitor starts as this process does.
Function StartTrayMonitor
  StrCpy $8 0  ; started
  StrCpy $1 0
  System::Call 'user32::GetShellWindow() p .r0'
  ${If} $0 P<> 0
    System::Call 'user32::GetWindowThreadProcessId(p r0, *i .r1)'
  ${EndIf}
  ${If} $1 <> 0
    System::Call 'kernel32::OpenProcess(i 0x1000, i 0, i r1) p .r2'  ; PROCESS_QUERY_LIMITED_INFORMATION
  ${Else}
    System::Call 'kernel32::GetCurrentProcess() p .r2'
  ${EndIf}
  StrCpy $3 0
  ${If} $2 P<> 0
    System::Call 'advapi32::OpenProcessToken(p r2, i 0xA, *p .r3)'  ; TOKEN_QUERY | TOKEN_DUPLICATE
    ${If} $1 <> 0
      System::Call 'kernel32::CloseHandle(p r2)'
    ${EndIf}
  ${EndIf}
  ${If} $3 P<> 0
    System::Call 'advapi32::GetTokenInformation(p r3, i 18, *i .r4, i 4, *i 0)'  ; TokenElevationType
    ${If} $4 = 2  ; TokenElevationTypeFull
      System::Call 'advapi32::GetTokenInformation(p r3, i 19, *p .r5, i ${NSIS_PTR_SIZE}, *i 0) i .r6'  ; TokenLinkedToken
      System::Call 'kernel32::CloseHandle(p r3)'
      StrCpy $3 0
      ${If} $6 <> 0
        StrCpy $3 $5
      ${EndIf}
    ${ElseIf} $1 = 0
      ; Our own token, not elevated: the monitor gets the same rights anyway.
      System::Call 'kernel32::CloseHandle(p r3)'
      StrCpy $3 0
    ${EndIf}
  ${EndIf}
  ${If} $3 P<> 0
    ; TOKEN_QUERY | DUPLICATE | ASSIGN_PRIMARY | ADJUST_DEFAULT | ADJUST_SESSIONID,
    ; SecurityImpersonation, TokenPrimary
    System::Call 'advapi32::DuplicateTokenEx(p r3, i 0x18B, p 0, i 2, i 1, *p .r4) i .r0'
    System::Call 'kernel32::CloseHandle(p r3)'
    ${If} $0 <> 0
      System::Alloc ${STARTUPINFO_SIZE}
      Pop $5  ; zeroed
      System::Call '*$5(i ${STARTUPINFO_SIZE})'
      System::Call '*(p, p, i, i) p .r6'  ; PROCESS_INFORMATION
      ; The documented call for a token of another kind than this process's needs a
      ; right administrators lack; the call made for this case needs the secondary
      ; logon service. The first that works starts the monitor.
      System::Call 'advapi32::CreateProcessAsUserW(p r4, w R9, w `"$R9"`, p 0, p 0, i 0, i 0, p 0, w "$INSTDIR", p r5, p r6) i .r0'
      ${If} $0 = 0
        System::Call 'advapi32::CreateProcessWithTokenW(p r4, i 0, w R9, w `"$R9"`, i 0, p 0, w "$INSTDIR", p r5, p r6) i .r0'
      ${EndIf}
      ${If} $0 <> 0
        System::Call '*$6(p .r1, p .r2)'
        System::Call 'kernel32::CloseHandle(p r1)'
        System::Call 'kernel32::CloseHandle(p r2)'
        StrCpy $8 1
      ${EndIf}
      System::Free $5
      System::Free $6
      System::Call 'kernel32::CloseHandle(p r4)'
    ${EndIf}
  ${EndIf}
  ${If} $8 == 0
    Exec '"$R9"'
  ${EndIf}
FunctionEnd

Section "Tidewarden"
  SetShellVarContext all
  Call PrepareInstallFolder
  SetOutPath "$INSTDIR"
  ; Also for a first installation: a tray monitor or service from another folder
  ; would otherwise keep running beside the new ones.
  !insertmacro STOP_PROGRAMS ""
  !insertmacro DELETE_PROGRAM_FILES "" "$INSTDIR"
  StrCpy $R7 $EarlierFolder
  Call RemoveEarlierFolder
  ${If} $OldInstallation != ""
    Call RemoveOld32BitInstallation
  ${EndIf}

  ${If} $Programs64 == 1
    DetailPrint "Installing the 64-bit programs..."
    !insertmacro PROGRAM_FILES "${TW_PROGRAMS64}"
  ${Else}
    DetailPrint "Installing the 32-bit programs..."
    !insertmacro PROGRAM_FILES "${TW_PROGRAMS32}"
  ${EndIf}
  File "/oname=tidewarden.chm" "${TW_HELP_FILE}"
  ; The administrative templates, for the administrator to copy into the
  ; policy definitions folder of the domain or of this machine.
  SetOutPath "$INSTDIR\PolicyDefinitions"
  File "/oname=tidewarden.admx" "${TW_POLICY_DIR}/tidewarden.admx"
  SetOutPath "$INSTDIR\PolicyDefinitions\en-US"
  File "/oname=tidewarden.adml" "${TW_POLICY_DIR}/en-US/tidewarden.adml"
  SetOutPath "$INSTDIR"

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
  StrCpy $R9 "$INSTDIR\twtray.exe"
  Call StartTrayMonitor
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

  !insertmacro DELETE_PROGRAM_FILES "un." "$INSTDIR"
  Delete "${MENU_DIR}\Tidewarden Control Panel.lnk"
  Delete "${MENU_DIR}\Tidewarden Tray Monitor.lnk"
  Delete "${MENU_DIR}\Tidewarden Help.lnk"
  Delete "${MENU_DIR}\Uninstall Tidewarden.lnk"
  RMDir "${MENU_DIR}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
