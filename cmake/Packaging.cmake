# Installs the program with its desktop metadata, and makes the Debian package from the build
# folder with `cpack -G DEB`.
include(GNUInstallDirs)

set(ZELVO_PACKAGE_NAME zelvo)
set(ZELVO_APPSTREAM_ID org.zelvo.Zelvo)
set(ZELVO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${ZELVO_PACKAGE_NAME})
set(packaging_dir ${CMAKE_CURRENT_SOURCE_DIR}/packaging)

# A build under a strict umask must not give the package folders only root can read.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS Zelvo zelvo-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${packaging_dir}/zelvo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging_dir}/zelvo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${packaging_dir}/${ZELVO_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${packaging_dir}/copyright DESTINATION ${ZELVO_DOC_DIR})

# Debian keeps the changelog and the manual page compressed to the full, without the time of
# compression, so that two builds of one version give the same files.
function(zelvo_install_gzipped source destination)
    get_filename_component(name ${source} NAME)
    set(copy ${CMAKE_CURRENT_BINARY_DIR}/packaging/${name})
    add_custom_command(
        OUTPUT ${copy}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
        COMMAND gzip -9nf ${copy}
        DEPENDS ${source}
        VERBATIM)
    add_custom_target(zelvo_gzip_${name} ALL DEPENDS ${copy}.gz)
    install(FILES ${copy}.gz DESTINATION ${destination})
endfunction()
zelvo_install_gzipped(${packaging_dir}/changelog ${ZELVO_DOC_DIR})
zelvo_install_gzipped(${packaging_dir}/Zelvo.1 ${CMAKE_INSTALL_MANDIR}/man1)
zelvo_install_gzipped(${packaging_dir}/zelvo-cli.1 ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ZELVO_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "Zelvo developers")
# Also the Debian package's Maintainer field.
set(CPACK_PACKAGE_CONTACT "Zelvo maintainers <maintainers@zelvo.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bring a folder up to date from newer copies of its files")
# Lines of at most 79 characters: dpkg indents each by one.
set(CPACK_PACKAGE_DESCRIPTION
    "Zelvo searches a folder tree for files that have the names of the files in
another folder (letter case ignored) and later modification times, lists them
checked, and copies the checked ones over their namesakes. Instead of copying
it can write a batch file with one XCOPY line per file, to run later.
.
The window and its messages are in Japanese.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no library dependency names them: the Japanese Qt dialogs and a font
# with Japanese glyphs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, fonts-ipafont-gothic | fonts-noto-cjk")
# The network-drive command mounts smb:// and sftp:// through gio, which needs the gvfs backends.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gvfs-backends, libglib2.0-bin")
include(CPack)
