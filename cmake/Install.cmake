# Where `cmake --install` puts the programs' data and the desktop's files. The programs find
# "share/quillo" beside their "bin" folder (ShareFolderFor); a build tree keeps the same data
# beside the programs instead.
set(QUILLO_HOMEPAGE "https://tervia.com.br/quillo" CACHE STRING
    "The program's home page, named in its AppStream metadata")

install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/cep ${CMAKE_SOURCE_DIR}/data/help
        DESTINATION ${CMAKE_INSTALL_DATADIR}/quillo)
install(FILES ${CMAKE_SOURCE_DIR}/data/Frases.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/quillo)

install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/br.com.tervia.Quillo.desktop
              ${CMAKE_SOURCE_DIR}/data/desktop/br.com.tervia.Reelbox.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/icons/hicolor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

configure_file(${CMAKE_SOURCE_DIR}/data/metainfo/br.com.tervia.Quillo.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/metainfo/br.com.tervia.Quillo.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/metainfo/br.com.tervia.Quillo.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

install(FILES ${CMAKE_SOURCE_DIR}/data/man/quillo-doc.1 ${CMAKE_SOURCE_DIR}/data/man/quillo-remind.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
