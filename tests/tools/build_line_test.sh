#!/usr/bin/env bash
# The build line of `zelko --version` names the commit on a machine without
# git: cmake/zelko_build.cmake run with git out of reach, on this checkout
# and on small checkouts of every shape it reads (a branch in its own file
# or among the packed ones, a detached HEAD, a work tree whose .git is a
# file, none at all).
# Usage: build_line_test.sh SOURCE-DIR
set -u
src=$(cd "${1:?usage: $0 SOURCE-DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fails=0

# build_of DIR: the build line's commit part for the checkout in DIR.
build_of() {
    rm -f "$work/out.h"
    cmake -DSOURCE_DIR="$1" -DOUTPUT="$work/out.h" -DCOMPILER=cc -DGIT_EXECUTABLE=/nonexistent/git \
        -P "$src/cmake/zelko_build.cmake" >/dev/null 2>&1
    sed -n 's/.*kZelkoBuild = "\(.*\), cc";/\1/p' "$work/out.h"
}

check() {
    local name=$1 dir=$2 want=$3 got
    got=$(build_of "$dir")
    if [ "$got" = "$want" ]; then
        echo "ok: $name: $got"
    else
        echo "FAIL: $name: '$got', want '$want'"
        fails=$((fails + 1))
    fi
}

a=0123456789abcdef0123456789abcdef01234567
b=89abcdef0123456789abcdef0123456789abcdef

mkdir -p "$work/loose/.git/refs/heads"
echo "ref: refs/heads/main" >"$work/loose/.git/HEAD"
echo "$a" >"$work/loose/.git/refs/heads/main"

mkdir -p "$work/packed/.git"
echo "ref: refs/heads/main" >"$work/packed/.git/HEAD"
printf '# pack-refs with: peeled fully-peeled sorted\n%s refs/heads/other\n%s refs/heads/main\n' "$b" "$a" \
    >"$work/packed/.git/packed-refs"

mkdir -p "$work/detached/.git"
echo "$b" >"$work/detached/.git/HEAD"

# A work tree: its HEAD in the main repository's worktrees/, the branch
# among the main repository's packed refs.
mkdir -p "$work/main/.git/worktrees/side" "$work/side"
echo "gitdir: $work/main/.git/worktrees/side" >"$work/side/.git"
echo "ref: refs/heads/side" >"$work/main/.git/worktrees/side/HEAD"
echo "../.." >"$work/main/.git/worktrees/side/commondir"
printf '%s refs/heads/side\n' "$b" >"$work/main/.git/packed-refs"

mkdir -p "$work/none"

check "branch in its own file" "$work/loose" "${a:0:7}"
check "branch among the packed refs" "$work/packed" "${a:0:7}"
check "detached HEAD" "$work/detached" "${b:0:7}"
check "work tree" "$work/side" "${b:0:7}"
check "no repository" "$work/none" "of an unknown commit"
if command -v git >/dev/null; then
    check "this checkout" "$src" "$(git -C "$src" rev-parse HEAD | cut -c1-7)"
fi

[ "$fails" -eq 0 ] || exit 1
echo "the build line names the commit without git"
