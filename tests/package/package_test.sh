#!/usr/bin/env bash
# The .deb of this build: CPack makes it, with its dependencies computed; unpacked into a fresh
# folder it holds every file where a Debian system looks for it, lintian finds no error in it,
# the menu entry and the software-centre metadata pass their validators, the manual page formats
# without a warning and documents every option, exit status and entry of the laboratory's menu,
# the copyright file holds the licence of LICENSE, and the unpacked program prints its version
# from / and plays a game headless with the unpacked files only, started from a folder that
# holds none of the game's files.
#   package_test.sh CPACK BUILD_DIR PREFIX VERSION SOURCE_DIR
# Exit status 77 (skipped) when a tool it needs is missing.
set -uo pipefail
cpack=$1
build=$2
prefix=${3#/}
version=$4
source_dir=$5
icons=$source_dir/art/icons

for tool in dpkg-deb dpkg-shlibdeps desktop-file-validate groff cmp lintian; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done
if command -v appstreamcli >/dev/null; then
  validate_metainfo() { appstreamcli validate --no-net "$1"; }
elif command -v appstream-util >/dev/null; then
  validate_metainfo() { appstream-util validate-relax --nonet "$1"; }
else
  echo "SKIP: neither appstreamcli nor appstream-util is there"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The package, made in a folder of its own.
"$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
arch=$(dpkg --print-architecture)
deb="$work/out/palindreto_${version}_${arch}.deb"
[ -f "$deb" ] || { ls "$work/out"; echo "FAIL: no $deb"; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = palindreto ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "version $(field Version), not $version"
[ "$(field Section)" = education ] || fail "section $(field Section)"
depends=$(field Depends)
for library in libc6 libsdl2 libpng16; do
  [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

# Unpacked into a fresh folder: every file in its place.
root="$work/root"
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x"; exit 1; }
usr="$root/$prefix"
share="$usr/share"
expected=(
  bin/palindreto
  share/applications/palindreto.desktop
  share/doc/palindreto/changelog.gz
  share/doc/palindreto/copyright
  share/man/man6/palindreto.6.gz
  share/man/it/man6/palindreto.6.gz
  share/metainfo/invalid.palindreto.palindreto.metainfo.xml
)
for name in BAN1 BAN2 BAN3 BAN4 BAN5 BAN6 OMPOD1 OMPOD2 OMPOD3 PODIO COPLEZ BOCCA disgioco classgio; do
  expected+=("share/palindreto/$name")
done
for size in 16 22 24 32 48 64 128 192 256 512; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/palindreto.png")
  cmp -s "$icons/palindreto-$size.png" "$share/icons/hicolor/${size}x${size}/apps/palindreto.png" ||
    fail "the ${size}x${size} icon is not art/icons/palindreto-$size.png"
done
# The class server, in a build that has it, and the page it serves when the package holds one.
if [ -x "$build/server/palindreto-classe" ]; then
  expected+=(bin/palindreto-classe lib/systemd/system/palindreto-classe.service)
  # Its service's settings file: in /etc for a package for /usr, a conffile there.
  if [ "$prefix" = usr ]; then
    settings="$root/etc/palindreto/palindreto-classe.conf"
    conffiles=$(dpkg-deb -I "$deb" conffiles 2>/dev/null)
    [ "$conffiles" = /etc/palindreto/palindreto-classe.conf ] || fail "the conffiles: $conffiles"
  else
    settings="$usr/etc/palindreto/palindreto-classe.conf"
    expected+=(etc/palindreto/palindreto-classe.conf)
  fi
  [ -f "$settings" ] || fail "the class server's settings file is not in the package"
  unit="$usr/lib/systemd/system/palindreto-classe.service"
  grep -qx "ExecStart=/$prefix/bin/palindreto-classe --impostazioni ${settings#"$root"}" "$unit" ||
    fail "the service does not start the class server with its settings file: $(grep ExecStart "$unit")"
  # Installed disabled: no script of the package enables or starts it.
  for script in preinst postinst prerm postrm; do
    ! dpkg-deb -I "$deb" "$script" >/dev/null 2>&1 || fail "the package has a $script"
  done
  if [ -d "$share/palindreto/sito" ]; then
    for page in index.html lavagna.html docente.html palindreto.js palindreto.wasm service-worker.js; do
      expected+=("share/palindreto/sito/$page")
    done
    while IFS= read -r file; do expected+=("$file"); done < <(cd "$usr" && find share/palindreto/sito -type f)
  fi
fi
for file in "${expected[@]}"; do
  [ -f "$usr/$file" ] || fail "$file is not in the package"
done
extra=$(cd "$usr" && find . -type f | sed 's|^\./||' | sort | comm -23 - <(printf '%s\n' "${expected[@]}" | sort))
[ -z "$extra" ] || fail "files nobody asked for: $extra"
[ -x "$usr/bin/palindreto" ] || fail "the program is not executable"

# Debian's own checks find no error. A build for another prefix than /usr (one for cmake
# --install) is packaged once more with its files under /usr, as tools/package.sh's are, for
# lintian alone: only where the files are differs.
linted=$deb
lintian_options=(--fail-on error)
if [ "$prefix" != usr ]; then
  "$cpack" --config "$build/CPackConfig.cmake" -B "$work/usr" -D CPACK_PACKAGING_INSTALL_PREFIX=/usr \
    >"$work/cpack-usr.log" 2>&1 || { cat "$work/cpack-usr.log"; fail "cpack for /usr"; }
  linted="$work/usr/$(basename "$deb")"
  # A build for /usr puts the class server's settings file in /etc; moved under /usr with the
  # rest, another prefix's etc/ is /usr/etc/ here.
  lintian_options+=(--suppress-tags FSSTND-dir-in-usr,file-in-unusual-dir)
fi
lintian "${lintian_options[@]}" "$linted" >"$work/lintian.out" 2>&1
status=$?
lintian_out=$(grep -v '^running with root privileges' "$work/lintian.out")
[ $status -eq 0 ] || fail "lintian finds errors: $lintian_out"
[ -z "$lintian_out" ] || echo "lintian: $lintian_out"

# The copyright file is in Debian's machine-readable form, with the licence of LICENSE word for
# word; the release notes are a Debian changelog whose first entry is this version.
copyright="$share/doc/palindreto/copyright"
head -n 1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
  fail "the copyright file is not in the machine-readable format: $(head -n 1 "$copyright")"
# The licence's own paragraph, the last: its lines after "License: Expat", without their space.
licence_in_copyright=$(tac "$copyright" | sed '/^License: Expat$/q' | tac | tail -n +2 | sed 's/^ //; s/^\.$//')
licence_in_repository=$(sed '1,/^Copyright (c)/d' "$source_dir/LICENSE" | sed '1{/^$/d}')
[ "$licence_in_copyright" = "$licence_in_repository" ] || fail "the copyright file's licence is not LICENSE's"
grep -q "^Copyright: 2026 The Il Palindreto developers$" "$copyright" || fail "the copyright file's holder"
gzip -dc "$share/doc/palindreto/changelog.gz" | head -n 1 | grep -qx "palindreto ($version) unstable; urgency=medium" ||
  fail "the changelog's first entry is not version $version: $(gzip -dc "$share/doc/palindreto/changelog.gz" | head -n 1)"

# The menu entry, the metadata and the manual page pass their checks.
desktop_out=$(desktop-file-validate "$share/applications/palindreto.desktop" 2>&1) ||
  fail "desktop-file-validate: $desktop_out"
grep -E '(error|warning):' <<<"$desktop_out" && fail "desktop-file-validate warns: $desktop_out"
grep -qx 'Categories=Game;Education;Science;' "$share/applications/palindreto.desktop" || fail "the menu categories"
grep -qx 'Icon=palindreto' "$share/applications/palindreto.desktop" || fail "the menu entry's icon"
grep -q '^Name\[it\]=' "$share/applications/palindreto.desktop" || fail "no Italian name in the menu entry"
grep -qx 'Actions=laboratorio;' "$share/applications/palindreto.desktop" &&
  grep -qx 'Exec=palindreto --lab' "$share/applications/palindreto.desktop" || fail "no action of the menu entry for the laboratory"
metainfo_out=$(validate_metainfo "$share/metainfo/invalid.palindreto.palindreto.metainfo.xml" 2>&1) ||
  fail "metainfo validation: $metainfo_out"
grep -q "release version=\"$version\"" "$share/metainfo/invalid.palindreto.palindreto.metainfo.xml" ||
  fail "the metadata does not name version $version"
# The manual in English where man looks by default, and in Italian for an Italian locale.
for entry in "man6 en" "it/man6 it"; do
  read -r manual language <<<"$entry"
  gzip -dc "$share/man/$manual/palindreto.6.gz" >"$work/palindreto.6" || fail "the manual page in $manual is no gzip file"
  man_warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z -K utf8 "$work/palindreto.6" 2>&1)
  [ -z "$man_warnings" ] || fail "the manual page in $manual: $man_warnings"
  grep -q "palindreto $version" "$work/palindreto.6" || fail "the manual page in $manual does not name version $version"
  grep -q "/$prefix/share/palindreto" "$work/palindreto.6" || fail "the manual page in $manual does not name the installed folder"
  grep -q -- "--data /$prefix/share/palindreto" <(sed 's/\\-/-/g' "$work/palindreto.6") ||
    fail "the manual page in $manual does not say that the headless runner wants --data /$prefix/share/palindreto"
  cp "$work/palindreto.6" "$work/palindreto.$language.6"
done
# The Italian manual is checked entry by entry below; the English one has the same entries.
cp "$work/palindreto.it.6" "$work/palindreto.6"

# The manual page documents every option of --help, as an entry of its own; every exit status of
# platform/Errors.h; every entry of the laboratory's menu (Lab.Menu of po/it.po and po/en.po), with its text.
man_text=$(sed 's/\\-/-/g' "$work/palindreto.6")
# section TITLE: the manual page's lines under the heading TITLE.
section() { awk -v title="$1" '/^\.SH / { inside = ($0 == ".SH " title) ; next } inside' <<<"$man_text"; }
# entries TITLE: the first line of each .TP entry under TITLE, with a space after it.
entries() { section "$1" | awk 'tp { print $0 " " } { tp = ($0 == ".TP") }'; }
options=$(cd / && "$usr/bin/palindreto" --help | grep -oE -- '(^| )--?[a-z][a-z-]*' | tr -d ' ' | sort -u)
[ "$(wc -l <<<"$options")" -ge 15 ] || fail "the help names only these options: $options"
for option in $options; do
  grep -qE -- "^\.B[IR]? (.* )?$option[ \"]" <<<"$(entries OPZIONI)" || fail "the manual page has no entry for $option"
done
statuses=$(sed -nE 's/^inline constexpr int k[A-Za-z]+ = ([0-9]+);.*/\1/p' "$source_dir/platform/Errors.h")
[ -n "$statuses" ] || fail "no exit status in platform/Errors.h"
for status in $statuses; do
  grep -qx "\.B $status " <<<"$(entries '"STATO D'"'"'USCITA"')" || fail "the manual page does not explain exit status $status"
done
# menu_lines CODE: the laboratory's menu in that language, from its catalogue; menu CODE: "NUMBER TEXT" a line.
menu_lines() { python3 "$source_dir/tools/catalogue.py" text "$source_dir/po" "$1" Lab.Menu; }
# Its entries: the number, one digit or two, right-aligned in two columns.
menu() { menu_lines "$1" | sed -nE 's/^ ?([0-9]{1,2})  (.*)$/\1 \2/p'; }
for language in it en; do
  [ "$(menu "$language" | wc -l)" -eq "$(menu_lines "$language" | grep -c .)" ] ||
    fail "a line of the laboratory's menu in po/$language.po is not an entry: $(menu_lines "$language")"
done
menu=$(menu it)
[ "$(wc -l <<<"$menu")" -ge 10 ] || fail "the laboratory's menu in po/it.po: $menu"
lab_section=$(section '"IL LABORATORIO"')
while read -r number text; do
  grep -A1 -x "\.B $number" <<<"$lab_section" | tail -n 1 | grep -qF "$text" ||
    fail "the manual page does not explain the laboratory's entry $number ($text)"
done <<<"$menu"

man_text=$(sed 's/\\-/-/g' "$work/palindreto.en.6")
for option in $options; do
  grep -qE -- "^\.B[IR]? (.* )?$option[ \"]" <<<"$(entries OPTIONS)" || fail "the English manual page has no entry for $option"
done
for status in $statuses; do
  grep -qx "\.B $status " <<<"$(entries '"EXIT STATUS"')" || fail "the English manual page does not explain exit status $status"
done
lab_section=$(section '"THE LABORATORY"')
while read -r number text; do
  grep -A1 -x "\.B $number" <<<"$lab_section" | tail -n 1 | grep -qF "$text" ||
    fail "the English manual page does not explain the laboratory's entry $number ($text)"
done <<<"$(menu en)"

# The package's description, the software-centre metadata and the release notes tell of the
# laboratory and of the records.
for text in "the package's description:$(field Description)" \
  "the metadata:$(cat "$share/metainfo/invalid.palindreto.palindreto.metainfo.xml")" \
  "the release notes:$(gzip -dc "$share/doc/palindreto/changelog.gz")"; do
  for word in laboratory record; do
    grep -qi "$word" <<<"$text" || fail "nothing of the $word in ${text%%:*}"
  done
done

# The unpacked program, started from /, prints its version; its help names the folder the
# package puts the resources in.
program="$usr/bin/palindreto"
printed=$(cd / && "$program" --version) || fail "--version from / failed"
[ "$printed" = "palindreto $version" ] || fail "--version printed \"$printed\""
(cd / && LC_ALL=C "$program" --help) | grep -q "altrimenti da /$prefix/share/palindreto" ||
  fail "the program does not look for its resources in /$prefix/share/palindreto"

# The unpacked class server answers for its options.
if [ -x "$usr/bin/palindreto-classe" ]; then
  (cd / && LC_ALL=C "$usr/bin/palindreto-classe" --help) | grep -q "^uso: palindreto-classe" ||
    fail "palindreto-classe --help printed no usage"
fi

# A whole game headless, from a folder that holds only the player's ranking (a copy of the
# package's first one, as the desktop start makes it), with every resource from the unpacked
# share folder: the introduction, a game that falls under zero forces, the ranking, the end.
mkdir "$work/play"
cp "$share/palindreto/classgio" "$work/play/classgio"
{
  printf '@0 a\nk\nk\nk\nMario{Enter}\n'
  for _ in $(seq 11); do printf '0{Enter}\n'; done
  printf 'k\nN{Enter}\nN{Enter}\nN{Enter}\nN{Enter}\n'
} >"$work/keys"
(cd "$work/play" && "$program" --headless --time 14:25:37 --keys "$work/keys" --screens "$work/screens" \
  --data "$share/palindreto" >"$work/game.out" 2>"$work/game.err")
status=$?
[ $status -eq 0 ] || fail "the headless game ended with status $status: $(cat "$work/game.err")"
grep -q '"Mario"' "$work/play/classgio" || fail "the game's result is not in the ranking"
# The ranking and its lock file, which copies of the game sharing the folder take in turn, and the
# record of the game.
[ "$(ls "$work/play" | tr '\n' ' ')" = "classgio classgio.lock partite " ] ||
  fail "the game wrote more than its ranking, its lock and its record: $(ls "$work/play")"
[ "$(ls "$work/play/partite" | grep -c '_Mario\.csv$')" = 1 ] || fail "no record of the game: $(ls "$work/play/partite")"
[ -s "$work/screens/0001.png" ] || fail "no screens were written"
# Without --data the headless run reads the current folder only: the pictures are missing there.
(cd "$work/play" && "$program" --headless --time 14:25:37 >/dev/null 2>"$work/bare.err")
status=$?
[ $status -eq 1 ] && grep -q 'BAN1' "$work/bare.err" ||
  fail "without --data the run found pictures outside its folder (status $status: $(cat "$work/bare.err"))"

if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "package test passed: $(basename "$deb"), $(du -k "$deb" | cut -f1) kB, Depends: $depends"
