#!/usr/bin/env bash
# Builds a Windows Installer package of Tidewarden from installer/tidewarden.wxs
# with wixl, then marks in its tables what wixl does not write (msibuild, from
# msitools):
#   - the first settings (MODE, MEMORYFURLEXPLUS, RAMAVAILABLE, DATASAFE) are
#     stored only when the property is given and the machine has no such setting
#     yet, and stay when the product is removed or replaced: their components get
#     a condition and the permanent attribute;
#   - the event source's key goes with the product, and its message file is an
#     expandable text, as the event log expects;
#   - the public properties are secure, so that a managed installation (Group
#     Policy software installation) passes them on.
#
#   build_msi.sh OUTPUT ARCH VERSION PROGRAMS HELP_FILE POLICY_DIR
# ARCH is x86 or x64; VERSION the four version numbers, dotted.
set -euo pipefail

[ $# -eq 6 ] || { echo "usage: $0 OUTPUT x86|x64 VERSION PROGRAMS HELP_FILE POLICY_DIR" >&2; exit 2; }
output=$1 arch=$2 version=$3 programs=$4 help_file=$5 policy_dir=$6
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

case $arch in
  x86) component_base=0 ;;   # keys in the registry of the programs' own kind
  x64) component_base=256 ;; # msidbComponentAttributes64bit
  *) echo "build_msi.sh: no architecture '$arch' (x86 or x64)" >&2; exit 2 ;;
esac
# A registry value as key path (4) and never removed (16).
permanent_registry=$((component_base + 4 + 16))

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# wixl takes the files by paths relative to where it runs.
mkdir "$work/files"
ln -s "$(cd "$programs" && pwd)" "$work/files/programs"
ln -s "$(cd "$policy_dir" && pwd)" "$work/files/policy"
ln -s "$(cd "$(dirname "$help_file")" && pwd)/$(basename "$help_file")" "$work/files/tidewarden.chm"
(cd "$work/files" && wixl -a "$arch" -o "$work/package.msi" \
  -D Arch="$arch" -D Version="$version" -D Programs=programs -D HelpFile=tidewarden.chm -D PolicyDir=policy \
  "$here/tidewarden.wxs")

queries=()
for setting in Mode:MODE MemoryFurlexPlus:MEMORYFURLEXPLUS RamAvailable:RAMAVAILABLE DataSafe:DATASAFE; do
  name=${setting%%:*} property=${setting#*:}
  queries+=("UPDATE \`Component\` SET \`Condition\` = '$property <> \"\" AND NOT Stored$name', \`Attributes\` = $permanent_registry WHERE \`Component\` = 'First$name'")
done
event_key='SYSTEM\CurrentControlSet\Services\EventLog\Application\Tidewarden'
queries+=(
  "UPDATE \`Registry\` SET \`Value\` = '#%[#TwsrvExe]' WHERE \`Registry\` = 'EventMessageFile'"
  "INSERT INTO \`Registry\` (\`Registry\`, \`Root\`, \`Key\`, \`Name\`, \`Component_\`) VALUES ('EventSourceKey', 2, '$event_key', '-', 'Service')"
  "UPDATE \`Property\` SET \`Value\` = 'WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED;MODE;MEMORYFURLEXPLUS;RAMAVAILABLE;DATASAFE' WHERE \`Property\` = 'SecureCustomProperties'"
)
for query in "${queries[@]}"; do
  msibuild "$work/package.msi" -q "$query"
done
mv "$work/package.msi" "$output"
