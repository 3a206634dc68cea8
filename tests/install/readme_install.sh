#!/usr/bin/env bash
# The README as a newcomer follows it, in a fresh clone of the commit under test: the commands of
# its sections "Set-up, build and run", "The other programs" and "Installing", in the order it
# gives them, the installation's prefix a scratch folder. Of the set-up's two commands the one
# that builds and runs the example (scripts/run) is run; the other (scripts/test) runs this very
# suite, this test with it. Every program of the build under test must then stand in the prefix's
# bin, the run-time data in its share/marlinde, and the installed marl must refine the example
# job in a folder whose path holds dots.
#
# The clone lies in the build tree and is configured with the arguments of the build under test
# (scripts/setup's record of them), so that ccache, whose base_dir holds both trees, gives back
# that build's objects: the clone's build takes minutes, not the hour of a build from nothing.
#
# Usage: readme_install.sh SOURCE_DIR BUILD_DIR. Exit status 77 (skipped) where the source is not
# a git checkout that can be cloned.
set -euo pipefail
source_dir=$1
build_dir=$2

if ! command -v git >/dev/null || ! git -C "$source_dir" rev-parse --verify -q HEAD >/dev/null; then
    echo "The source tree is not a git checkout: there is no commit to clone"
    exit 77
fi

scratch="$build_dir/tests/install/fresh.clone"
rm -rf "$scratch"
mkdir -p "$scratch"
git clone -q "$source_dir" "$scratch/x"
clone="$scratch/x"
prefix="$scratch/prefix.v1"

# The indented lines of a section of the README (its commands), each without the comment that
# follows it; the comment lines that run on below a command are indented further and left out.
commands_of() {
    awk -v section="$1" '
        /^## / { on = (substr($0, 4) == section); next }
        on && /^    [^ ]/ {
            line = substr($0, 5)
            sub(/[ \t]+#.*$/, "", line)
            if (line != "") print line
        }' "$clone/README.md"
}

# The README's build tree is build/ of the clone; only the arguments are those of the build under
# test.
unset MARLINDE_BUILD_DIR
MARLINDE_CMAKE_ARGS=$(cat "$build_dir/marlinde-cmake-args" 2>/dev/null || true)
export MARLINDE_CMAKE_ARGS

ran=0
for section in "Set-up, build and run" "The other programs" "Installing"; do
    while IFS= read -r command; do
        if [ "$command" = "scripts/test" ]; then
            echo "== (not run: scripts/test runs the suite that runs this test)"
            continue
        fi
        command=${command//\/opt\/marlinde/$prefix}
        echo "== $command"
        (cd "$clone" && bash -c "$command" </dev/null) || {
            echo "FAILED: $command (section \"$section\" of the README)"
            exit 1
        }
        ran=$((ran + 1))
    done < <(commands_of "$section")
done
# scripts/run, the build of the other programs and the installation at least.
if [ "$ran" -lt 3 ]; then
    echo "FAILED: the README gave $ran commands to run in its set-up, other-program and installing sections"
    exit 1
fi

failed=0
# Every program of the build under test, by every name the build gives it (the links beside it:
# tervisk-2006), and not the build's own tools there.
for folder in "$build_dir"/programs/*/; do
    name=$(basename "$folder")
    program="$folder$name"
    [ -f "$program" ] && [ -x "$program" ] || continue
    for file in "$program" "$folder"*; do
        [ "$file" = "$program" ] || { [ -L "$file" ] && [ "$(readlink -f "$file")" = "$(readlink -f "$program")" ]; } ||
            continue
        installed="$prefix/bin/$(basename "$file")"
        if [ ! -f "$installed" ] || [ ! -x "$installed" ]; then
            echo "FAILED: $(basename "$file") is not installed in $prefix/bin"
            failed=1
        fi
    done
done
if [ ! -f "$prefix/share/marlinde/data.sfc" ]; then
    echo "FAILED: layrex's data.sfc is not installed in $prefix/share/marlinde"
    failed=1
fi
# The installed engine on the example, from a folder of its own.
jobs="$scratch/jobs.v2"
mkdir -p "$jobs"
cp "$clone/examples/garnet/garnet.zid" "$clone/examples/garnet/garnet.raw" "$jobs/"
if ! (cd "$jobs" && "$prefix/bin/marl" garnet garnet.raw </dev/null >marl.log 2>&1); then
    echo "FAILED: the installed marl did not refine the garnet example:"
    tail -20 "$jobs/marl.log"
    failed=1
fi
if [ "$failed" = 0 ]; then
    echo "Every program of the build is installed in $prefix, and the installed marl refines the example"
    rm -rf "$scratch"
fi
exit "$failed"
