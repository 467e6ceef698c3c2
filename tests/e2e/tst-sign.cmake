# The Authenticode signature of QovoStub.exe, when the build signs it: valid
# for its certificate, reproducible, and the only change to the link output.
if(NOT QOVO_SIGN_CERT_USED)
  return()
endif()
find_program(OSSLSIGNCODE osslsigncode REQUIRED)
set(sign_check ${CMAKE_COMMAND} -DSIGNED=${QOVO_STUB_DIR}/QovoStub.exe
    -DUNSIGNED=${QOVO_STUB_DIR}/QovoStub-unsigned.exe -DWORK=${QOVO_E2E_OUT}/sign -DOSSLSIGNCODE=${OSSLSIGNCODE}
    -DCERT=${QOVO_SIGN_CERT_USED} -DSIGN_SETTINGS=${QOVO_SIGN_SETTINGS}
    -DSIGN_SCRIPT=${CMAKE_SOURCE_DIR}/cmake/QovoSign.cmake)
foreach(check SignatureVerifies SigningIsReproducible OnlyTheSignatureWasAdded)
  add_test(NAME e2e.sign.${check}
           COMMAND ${sign_check} -DCHECK=${check} -P ${CMAKE_CURRENT_LIST_DIR}/check-signature.cmake)
endforeach()
