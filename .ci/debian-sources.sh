# shellcheck shell=bash
# Reads the machine's apt sources, for the scripts in .ci/ that add a suite
# of the same Debian archive: sourced, not run.

# debian_source SUITE NEW_SUITES... prints the first enabled source of
# type deb in /etc/apt whose suites include SUITE, in its own format, with
# NEW_SUITES in place of its suites: the same URIs, components and keyring,
# so that a mirror or proxy set up there serves the new suites too. Fails,
# printing nothing, where there is none.
debian_source() {
    local suite=$1 etc=/etc/apt
    shift
    local new_suites="$*" sources=() lists=() file source=""
    for file in "$etc"/sources.list.d/*.sources; do
        [ -e "$file" ] && sources+=("$file")
    done
    if [ ${#sources[@]} -gt 0 ]; then
        # deb822: stanzas apart by empty lines, a field a line.
        source=$(awk -v suite="$suite" -v new_suites="$new_suites" '
            BEGIN { RS = ""; FS = "\n" }
            {
                kept = ""; is_deb = 0; has_suite = 0; enabled = 1
                for (i = 1; i <= NF; i++) {
                    if ($i ~ /^#/) continue
                    split($i, field, ":"); name = tolower(field[1])
                    value = substr($i, index($i, ":") + 1)
                    if (name == "types" && value ~ /(^|[ \t])deb([ \t]|$)/) is_deb = 1
                    if (name == "enabled" && value ~ /no/) enabled = 0
                    if (name == "suites") {
                        if (value ~ ("(^|[ \t])" suite "([ \t]|$)")) has_suite = 1
                        $i = "Suites: " new_suites
                    }
                    kept = kept $i "\n"
                }
                if (is_deb && has_suite && enabled) { printf "%s", kept; exit }
            }' "${sources[@]}")
    fi
    if [ -z "$source" ]; then
        for file in "$etc/sources.list" "$etc"/sources.list.d/*.list; do
            [ -e "$file" ] && lists+=("$file")
        done
        # One-line: deb [options] URI suite components, a line a new suite.
        [ ${#lists[@]} -gt 0 ] && source=$(awk -v suite="$suite" -v new_suites="$new_suites" '
            $1 == "deb" {
                i = 2
                if ($i ~ /^\[/) while ($i !~ /\]$/) i++
                if ($(i + 2) == suite) {
                    n = split(new_suites, each, " ")
                    for (s = 1; s <= n; s++) { $(i + 2) = each[s]; print }
                    exit
                }
            }' "${lists[@]}")
    fi
    [ -n "$source" ] && printf '%s\n' "$source"
}

# source_format SOURCE: the file name extension that apt reads SOURCE's
# format from, "list" (one-line) or "sources" (deb822).
source_format() {
    case $1 in
        deb\ *) echo list ;;
        *) echo sources ;;
    esac
}
