# bash completion for dospc: its options and subcommands, files and
# directories for their values, and for --set the settings that
# `dospc settings` lists: SECTION.KEY names, then the default value and the
# words a setting's description names as its choices ("a, b or c").

# Every setting as "SECTION.KEY=VALUE" words, one per possible value.
_dospc_setting_values() {
  "$1" settings 2>/dev/null | awk '
    /^\[/ { section = substr($0, 2, length($0) - 2); next }
    /^;/  { doc = substr($0, 3); next }
    /=/ {
      key = $0; sub(/ *=.*/, "", key)
      value = $0; sub(/^[^=]*= ?/, "", value)
      print section "." key "=" value
      # The choices: after the description'\''s last ": ", asides in
      # parentheses left out, single words separated by "," or "or".
      d = doc; gsub(/\([^)]*\)/, "", d)
      n = split(d, parts, ": "); d = parts[n]
      gsub(/ or /, ",", d)
      m = split(d, items, ",")
      count = 0
      for (i = 1; i <= m; i++) {
        w = items[i]; gsub(/^ +| +$/, "", w)
        if (w ~ /^[a-z][a-z0-9]*$/) words[++count] = w
      }
      if (count >= 2) for (i = 1; i <= count; i++) if (words[i] != value) print section "." key "=" words[i]
      doc = ""
    }'
}

_dospc() {
  local dospc=${COMP_WORDS[0]}
  # The words as the user typed them (readline's own words split at "="
  # and ":", which settings hold): the last one is being completed.
  local line=${COMP_LINE:0:COMP_POINT}
  local -a w
  read -ra w <<<"$line"
  [[ $line =~ [[:space:]]$ ]] && w+=("")
  local cur=${w[-1]} n=$((${#w[@]} - 1))
  local i option="" program_at=0 expect_value=0
  for ((i = 1; i < n; i++)); do
    if [[ $expect_value -eq 1 ]]; then expect_value=0; continue; fi
    case ${w[i]} in
      --) program_at=$((i + 1)); break ;;
      --machine|--keys|--trace|--screen|--record|--set|--stdout|--stderr) expect_value=1; option=${w[i]} ;;
      -*) ;;
      *) program_at=$i; break ;;
    esac
  done
  local value=$cur
  if [[ $expect_value -eq 0 && $cur == --*=* ]]; then
    option=${cur%%=*}; value=${cur#*=}; expect_value=1
  fi

  local replies=()
  if [[ $program_at -gt 0 && $program_at -lt $n ]]; then
    # The program's own words; attrib takes its flags and a DOS path.
    if [[ ${w[program_at]} == attrib ]]; then
      mapfile -t replies < <(compgen -W "+R -R +H -H +S -S +A -A" -- "$cur")
    else
      mapfile -t replies < <(compgen -f -- "$cur")
    fi
  elif [[ $expect_value -eq 1 ]]; then
    case $option in
      --machine) mapfile -t replies < <(compgen -d -- "$value") ;;
      --trace|--screen|--record|--stdout|--stderr) mapfile -t replies < <(compgen -f -- "$value") ;;
      --set)
        local settings
        settings=$(_dospc_setting_values "$dospc")
        if [[ $value != *=* ]]; then
          settings=$(printf '%s\n' "$settings" | sed 's/=.*/=/' | sort -u)
          compopt -o nospace 2>/dev/null
        fi
        mapfile -t replies < <(compgen -W "$settings" -- "$value") ;;
    esac
    [[ $cur == --*=* ]] && replies=("${replies[@]/#/$option=}")
  elif [[ $cur == -* ]]; then
    mapfile -t replies < <(compgen -W "--machine --headless --keys --trace --screen --record --set
      --stdout --stderr --help --version -h --" -- "$cur")
  else
    mapfile -t replies < <(compgen -W "boot attrib new settings" -- "$cur"; compgen -f -- "$cur")
  fi
  # Readline replaces only the part after the last "=" or ":" of the word.
  local keep=${cur%"${cur##*[=:]}"}
  if [[ -n $keep && $COMP_WORDBREAKS == *[=:]* ]]; then
    replies=("${replies[@]#"$keep"}")
  fi
  COMPREPLY=("${replies[@]}")
}
complete -F _dospc dospc
