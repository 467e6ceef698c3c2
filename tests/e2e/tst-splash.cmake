# Splash screen. The bulk package keeps the extraction, and so the splash
# screen, going for a moment; it is made at build time and never kept.
set(fx ${QOVO_E2E_OUT}/fixtures)
set(mkfixtures ${CMAKE_CURRENT_LIST_DIR}/fixtures/mkfixtures.py)
file(MAKE_DIRECTORY ${fx})
add_custom_command(OUTPUT ${fx}/bulk.cab
  COMMAND ${Python3_EXECUTABLE} ${mkfixtures} bulk 32 ${fx}/bulk.cab
  DEPENDS ${mkfixtures} COMMENT "Making the 32 MiB splash fixture package" VERBATIM)
add_custom_command(OUTPUT ${fx}/wide-splash.png
  COMMAND ${Python3_EXECUTABLE} ${mkfixtures} picture 1200 300 ${fx}/wide-splash.png
  DEPENDS ${mkfixtures} COMMENT "Drawing a splash picture wider than the screen" VERBATIM)
file(CONFIGURE OUTPUT ${fx}/not-a-picture.png CONTENT "This is not a PNG picture.\n")

qovo_add_stub(stub-splash PACKAGES any=${fx}/bulk.cab)
qovo_add_stub(stub-widesplash PACKAGES any=${fx}/plain.cab SPLASH ${fx}/wide-splash.png)
qovo_add_stub(stub-badsplash PACKAGES any=${fx}/plain.cab SPLASH ${fx}/not-a-picture.png)

qovo_add_e2e(splash SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst-splash.cpp
  STUBS stub-splash stub-widesplash stub-badsplash)
target_link_libraries(e2e_splash PRIVATE gdiplus gdi32)
get_target_property(default_splash qovo-stub-inputs QOVO_SPLASH)
target_compile_definitions(e2e_splash PRIVATE QOVO_DEFAULT_SPLASH="${default_splash}")
