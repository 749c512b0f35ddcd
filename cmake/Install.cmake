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

# Man pages and the changelog go compressed, as Debian's policy wants them; gzip -n keeps no
# name or time, so the same sources give the same bytes.
find_program(QUILLO_GZIP gzip REQUIRED)
function(quillo_gzipped source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${QUILLO_GZIP} -9 -n -c ${source} > ${output}
    DEPENDS ${source} VERBATIM)
endfunction()

set(quillo_docs_gz "")
foreach(page QuilloPRJ Reelbox quillo-doc quillo-remind)
  quillo_gzipped(${CMAKE_SOURCE_DIR}/data/man/${page}.1 ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  list(APPEND quillo_docs_gz ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man)

configure_file(${CMAKE_SOURCE_DIR}/data/doc/changelog.in ${CMAKE_BINARY_DIR}/doc/changelog @ONLY)
quillo_gzipped(${CMAKE_BINARY_DIR}/doc/changelog ${CMAKE_BINARY_DIR}/doc/changelog.gz)
list(APPEND quillo_docs_gz ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_target(quillo_docs ALL DEPENDS ${quillo_docs_gz})
install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz ${CMAKE_SOURCE_DIR}/data/doc/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillo)
