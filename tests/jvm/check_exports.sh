#!/usr/bin/env bash
# Fails unless the shared library exports exactly the JNI load hook and one symbol per native
# method the host classes declare (every `native` method under JAVA_DIR, mangled as JNI names
# it), nothing more and nothing less. Usage: check_exports.sh LIBRARY JAVA_DIR
set -euo pipefail
lib="$1" java_dir="$2"
# JNI's short names: Java_<package with _>_<class>_<method>, an underscore inside a part as _1.
expected=$( {
  echo JNI_OnLoad
  find "$java_dir" -name '*.java' | while read -r f; do
    pkg=$(sed -n 's/^package \([a-zA-Z0-9_.]*\);.*/\1/p' "$f")
    cls=$(basename "$f" .java)
    sed -n 's/.*[ \t]native[ \t].*[ \t]\([a-zA-Z0-9_]*\)[ \t]*(.*/\1/p' "$f" | while read -r m; do
      mangled=""
      for part in ${pkg//./ } "$cls" "$m"; do mangled="${mangled}_${part//_/_1}"; done
      echo "Java${mangled}"
    done
  done
} | sort -u)
# Defined dynamic symbols of any binding that another object could bind to (GLOBAL, WEAK, UNIQUE).
exported=$(readelf --dyn-syms -W "$lib" | awk '$7 != "UND" && $7 != "Ndx" && ($5 == "GLOBAL" || $5 == "WEAK" || $5 == "UNIQUE") { sub(/@.*/, "", $8); print $8 }' | sort -u)
bad=0
while read -r s; do
  [ -z "$s" ] && continue
  if grep -qxF "$s" <<<"$expected"; then echo "ok   $s"; else echo "FAIL $s is exported but is no JNI entry point"; bad=1; fi
done <<<"$exported"
while read -r s; do
  grep -qxF "$s" <<<"$exported" || { echo "FAIL $s is declared native but not exported"; bad=1; }
done <<<"$expected"
echo "$(wc -l <<<"$exported") symbols exported, $(wc -l <<<"$expected") entry points expected"
exit $bad
