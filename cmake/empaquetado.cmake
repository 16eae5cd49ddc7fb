# The Debian package: what `cmake --install` puts under /usr, its library dependencies worked
# out by dpkg-shlibdeps from what the program links.
include_guard(GLOBAL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zavel-escritorio)
set(CPACK_PACKAGE_VENDOR Zavel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Zavel para escritorio: la misma app, con acceso nativo al disco.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not linked, but run: the opener of addresses and folders.
set(CPACK_DEBIAN_PACKAGE_DEPENDS xdg-utils)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zavel <escritorio@${ZAVEL_SITIO}>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${ZAVEL_SITIO}/")
include(CPack)
