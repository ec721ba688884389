#!/usr/bin/env bash
# Checks on the Debian package cpack makes from a build folder.
#   check_package.sh build BUILD_DIR PACKAGE_DIR DEB  cpack into PACKAGE_DIR, which must give DEB
#   check_package.sh contents DEB VERSION             the files, fields and release notes it holds
#   check_package.sh desktop DEB                      desktop-file-validate on its desktop entry
#   check_package.sh metainfo DEB                     appstreamcli on its metainfo and tree
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Unpacks the package into a folder of its own, removed when the script ends.
unpack() {
    root=$(mktemp -d)
    trap 'rm -rf "$root"' EXIT
    dpkg-deb -x "$1" "$root"
}

build() {
    local build_dir=$1 package_dir=$2 deb=$3
    rm -rf "$package_dir"
    cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$package_dir"
    [ -f "$deb" ] || fail "cpack made no $(basename "$deb"): $(ls "$package_dir")"
}

# Exactly these files, owned by root, with these modes: nothing stray from the build folder.
expected_contents() {
    cat <<'EOF'
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/Zelvo
-rwxr-xr-x root/root ./usr/bin/zelvo-cli
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/applications/
-rw-r--r-- root/root ./usr/share/applications/zelvo.desktop
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/zelvo/
-rw-r--r-- root/root ./usr/share/doc/zelvo/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/zelvo/copyright
drwxr-xr-x root/root ./usr/share/icons/
drwxr-xr-x root/root ./usr/share/icons/hicolor/
drwxr-xr-x root/root ./usr/share/icons/hicolor/scalable/
drwxr-xr-x root/root ./usr/share/icons/hicolor/scalable/apps/
-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/zelvo.svg
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/Zelvo.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/zelvo-cli.1.gz
drwxr-xr-x root/root ./usr/share/metainfo/
-rw-r--r-- root/root ./usr/share/metainfo/org.zelvo.Zelvo.metainfo.xml
EOF
}

field() {
    dpkg-deb --field "$deb" "$1"
}

expect_field() {
    local name=$1 pattern=$2 value
    value=$(field "$name")
    [[ $value =~ $pattern ]] || fail "$name: '$value' does not match '$pattern'"
}

contents() {
    deb=$1
    local version=$2
    diff -u <(expected_contents | LC_ALL=C sort) \
        <(dpkg-deb --contents "$deb" | awk '{print $1, $2, $6}' | LC_ALL=C sort) ||
        fail "the package holds other files than these"

    expect_field Package '^zelvo$'
    expect_field Version "^${version//./\\.}$"
    expect_field Section '^utils$'
    # The libraries as dpkg-shlibdeps found them, and what is only loaded at run time.
    local depends
    depends=$(field Depends)
    for dependency in 'libqt6widgets6 \(>= ' 'libqt6core6 \(>= ' 'libc6 \(>= ' \
        'qt6-translations-l10n' 'fonts-ipafont-gothic \| fonts-noto-cjk'; do
        [[ $depends =~ (^|, )$dependency ]] || fail "Depends lacks $dependency: $depends"
    done
    expect_field Recommends '(^|, )gvfs-backends(,|$)'

    # The binary goes stripped; the build folder keeps its debug information.
    unpack "$deb"
    file "$root/usr/bin/Zelvo" | grep -q ', stripped' || fail "usr/bin/Zelvo is not stripped"

    # The release notes that ship name this version.
    zcat "$root/usr/share/doc/zelvo/changelog.gz" | sed -n 1p | grep -q "^zelvo ($version) " ||
        fail "the changelog's first entry is not $version"
    grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/org.zelvo.Zelvo.metainfo.xml" ||
        fail "the metainfo lists no release $version"
}

desktop() {
    unpack "$1"
    desktop-file-validate "$root/usr/share/applications/zelvo.desktop"
    # The desktop entry starts the program the package installs.
    grep -qx 'Exec=Zelvo' "$root/usr/share/applications/zelvo.desktop" || fail "Exec is not Zelvo"
    grep -qx 'Icon=zelvo' "$root/usr/share/applications/zelvo.desktop" || fail "Icon is not zelvo"
}

metainfo() {
    unpack "$1"
    appstreamcli validate --no-net --strict "$root/usr/share/metainfo/org.zelvo.Zelvo.metainfo.xml"
    # The tree check finds the desktop entry the metainfo launches.
    appstreamcli validate-tree --no-net --strict "$root"
}

command=$1
shift
case $command in
build | contents | desktop | metainfo) "$command" "$@" ;;
*) fail "unknown command $command" ;;
esac
