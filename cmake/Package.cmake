# The Debian package: `cpack -G DEB` in a build folder (scripts/package.sh does it on a
# release build). dpkg-shlibdeps works out the libraries' packages from the programs; what the
# programs only load at run time is named here.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "quillo")
set(CPACK_PACKAGE_VENDOR "Tervia System BR")
set(CPACK_PACKAGE_CONTACT "Tervia System BR <quillo@tervia.com.br>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "personal lending manager: things, people, loans and reminders")
set(CPACK_PACKAGE_DESCRIPTION
    "Quillo keeps a register of your things, of the people you deal with and of\n\
every loan, lent or borrowed, with a due date, and e-mails reminders through\n\
your own account. It comes with Reelbox, a small video player, quillo-doc, a\n\
tool for its data files, and quillo-remind, which sends the due reminders while\n\
the program is closed.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QUILLO_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: Qt's Portuguese texts, the keyring
# library QtKeychain opens, libVLC's decoders and X11 output, the camera's GStreamer plugins.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-translations-l10n, libsecret-1-0, vlc-plugin-base, vlc-plugin-video-output, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager, xdg-utils")
set(CPACK_STRIP_FILES ON)
include(CPack)
