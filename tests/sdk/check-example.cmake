# The example project under examples/own-product builds against an SDK that
# `cmake --install` put into a scratch prefix, and its stub runs.
#   cmake -DBUILD=<win build> -DEXAMPLE=<dir> -DWORK=<dir> -DWINE_RUN=<wine-run.sh>
#         -DMSI_AMD64= -DMSI_ARM64= -DCAB= -DCERT=<der> -DSIGN_KEY=<pem> -DSIGN_CERT=<pem>
#         -DOSSLSIGNCODE=<path> -P check-example.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/sdk-util.cmake)
file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
sdk_run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
sdk_run("configuring the example" ${CMAKE_COMMAND} -S ${EXAMPLE} -B ${WORK}/build -G Ninja
        -DCMAKE_TOOLCHAIN_FILE=${prefix}/share/qovostub/cmake/toolchain-i686-mingw.cmake
        -DCMAKE_PREFIX_PATH=${prefix} -DACME_MSI_AMD64=${MSI_AMD64} -DACME_MSI_ARM64=${MSI_ARM64}
        -DACME_CAB=${CAB} -DACME_CERT=${CERT} -DACME_SIGN_KEY=${SIGN_KEY} -DACME_SIGN_CERT=${SIGN_CERT})
sdk_run("building the example" ${CMAKE_COMMAND} --build ${WORK}/build)
set(exe ${WORK}/build/AcmeSetup.exe)
sdk_run("verifying the signature of ${exe}" ${OSSLSIGNCODE} verify -in ${exe} -CAfile ${SIGN_CERT})
sdk_check_stub(${exe} ${WORK} "7\\.1\\.0r1234" ${MSI_AMD64} ${MSI_ARM64} ${CAB})
# Its help names the product, Acme.
execute_process(COMMAND ${WINE_RUN} ${exe} --silent --help OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
string(FIND "${out}" "-- Acme Installer v7.1.0r1234 --" at_head)
string(FIND "${out}" "C:\\Program Files\\Acme\"" at_example)
if(NOT rc EQUAL 0 OR NOT at_head EQUAL 0 OR at_example EQUAL -1)
  message(FATAL_ERROR "${exe} --silent --help gave ${rc}, not Acme's help: '${out}' '${err}'")
endif()
file(REMOVE_RECURSE ${WORK})
