# qovo_add_stub(): builds a QovoStub setup program around a product's
# packages. This repository's build and the installed SDK's CMake package
# both include this file.
#
#   qovo_add_stub(<name> PACKAGES ARCH=FILE... [SPLASH f] [ICON f] [CERT f]
#                 [VERSION a.b.c.d] [SIGN_KEY f SIGN_CERT f [SIGN_TIME t]]
#                 [PRODUCT_NAME t] [TITLE t] [COMPANY t] [COPYRIGHT t] [DESCRIPTION t]
#                 [ORIGINAL_FILENAME f] [MUTEX_NAME t] [IDENTITY_FILE f]
#                 [DEFAULT_LOG_FILE f] [MSI_EXIT_CODES ON|OFF]
#                 [UNSIGNED_COPY f] [OUTPUT f] [SUMMARY f] [MKSTUBRES_ARGS ...])
#
# ARCH is any, x86, amd64 or arm64 (x64 and x86_64 also mean amd64); packages
# are installed in the order given. Each MSI's platform must fit its ARCH
# where the inputs are checked strictly, as with the SDK (else a mismatch is
# a warning); a host architecture that no MSI fits is warned of.
# SPLASH, ICON, CERT and VERSION default to the build's own (see below);
# without a certificate of either, a throwaway one is made in the build tree
# (the stub's bytes then differ from build to build). SIGN_KEY and SIGN_CERT
# (PEM) Authenticode-sign the result with osslsigncode at SIGN_TIME (Unix
# time; default SOURCE_DATE_EPOCH, else the certificate's start);
# UNSIGNED_COPY keeps the link's output there.
#
# The product's identity: PRODUCT_NAME (default Qovolane) names the product in
# the version block, the help text and the messages; TITLE (default
# "<product> Installer") captions every box and the splash window and is the
# signature's description; COMPANY (default the product name), COPYRIGHT
# (default "Copyright (C) <company>"), DESCRIPTION (default the title) and
# ORIGINAL_FILENAME (default the output's file name) fill the version block.
# DEFAULT_LOG_FILE is the installer's own log when the command line names
# none (an absolute path; %VAR% is expanded at run time, e.g.
# %TEMP%\Acme-setup.log); MSI_EXIT_CODES ON makes --msi-exit-codes the
# setup's default. Neither is set by default.
# MUTEX_NAME is the single-instance mutex (default QovoStubInstaller for the
# product Qovolane, else QovoStubInstaller-<product>): give several products
# the same one to keep their setups from running at the same time. The
# --logging log is QovoInstallLog.txt for Qovolane, else
# <product without spaces>InstallLog.txt. IDENTITY_FILE gives these fields
# instead as a file of FIELD=value lines (FIELD one of the names above, a
# field left out or empty takes its default): a value there reaches the stub
# as it is, also one that spells a keyword of this function or ends in a
# backslash, which an argument cannot carry.
#
# Each argument is taken as it was given. A keyword left without a value is
# refused, since a value that spells a keyword (OUTPUT, PACKAGES, ...) is read
# as that keyword: an empty value is given as "". A ';', '[' or ']' in a
# value is refused, as CMake would read it as list syntax on the way to the
# build.
#
# OUTPUT is where the executable
# goes (default <name>.exe in the build's stub directory). SUMMARY is where
# the setup summary for deployment tools goes (JSON, written after every
# link: file name, size and SHA-256, identity, switches, exit codes, and each
# package's file, architecture and the product its MSI names). MKSTUBRES_ARGS go
# to the resource generator as they are (test fixtures). The same inputs give
# the same bytes.
#
# Every input is checked when the project is configured, with the resource
# generator's own rules and one-line messages; inputs that the build makes
# (files in the build tree that are not there yet) are checked by the
# generator when it runs.
#
# What differs between the two builds comes from the imported target
# QovoStub::inputs, whose properties are
#   QOVO_OBJECTS     the stub's own objects, linked first, in this order
#   QOVO_MANIFEST    the application manifest
#   QOVO_LAYOUT      the header that defines the package container (which the generator reads)
#   QOVO_SPLASH, QOVO_ICON, QOVO_CERT, QOVO_VERSION   the defaults (QOVO_CERT may be empty)
#   QOVO_OUTPUT_DIR  where stubs go without OUTPUT (empty: the current binary directory)
#   QOVO_STRICT      whether to check what each file is (test fixtures carry broken ones)
#   QOVO_DEPENDS     targets that make the default inputs
# and from the function qovo_stub_link(<target>), which adds the libraries
# and how they are compiled and linked.

# Signs TARGET after its link, in place, with the settings passed as data.
function(_qovo_stub_sign target shown gen key cert time unsigned_copy description)
  find_program(QOVO_OSSLSIGNCODE osslsigncode REQUIRED)
  find_program(QOVO_OPENSSL openssl REQUIRED)
  # One KEY=value a line; the values never pass through CMake's parser.
  set(settings "${gen}/QovoSign-settings.txt")
  file(WRITE "${settings}.new" "KEY=${key}\nCERT=${cert}\nOSSLSIGNCODE=${QOVO_OSSLSIGNCODE}\n"
                               "OPENSSL=${QOVO_OPENSSL}\nTIME=${time}\nDESCRIPTION=${description}\n")
  file(COPY_FILE "${settings}.new" "${settings}" ONLY_IF_DIFFERENT)
  file(REMOVE "${settings}.new")
  # The tests of the signature find what they need as properties of the stub.
  set_target_properties(${target} PROPERTIES QOVO_SIGN_SETTINGS "${settings}" QOVO_SIGN_CERT "${cert}")
  # A new key, certificate or setting signs again.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${settings}" "${key}" "${cert}")
  set(in "$<TARGET_FILE:${target}>")
  set(copy)
  if(unsigned_copy)
    set(in "${unsigned_copy}")
    set(copy COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:${target}>" "${unsigned_copy}")
  endif()
  add_custom_command(TARGET ${target} POST_BUILD ${copy}
    COMMAND "${CMAKE_COMMAND}" "-DSETTINGS=${settings}" "-DIN=${in}" "-DOUT=$<TARGET_FILE:${target}>"
            -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/QovoSign.cmake"
    COMMENT "Signing ${shown}" VERBATIM)
endfunction()

# Appends VALUE to the list in VAR as one element, with any ';' in it escaped,
# so that a command given the list gets VALUE as it is.
function(_qovo_append_whole var value)
  string(REPLACE ";" "\\;" value "${value}")
  list(APPEND ${var} "${value}")
  set(${var} "${${var}}" PARENT_SCOPE)
endfunction()

function(qovo_add_stub name)
  set(identity_fields PRODUCT_NAME TITLE COMPANY COPYRIGHT DESCRIPTION ORIGINAL_FILENAME MUTEX_NAME DEFAULT_LOG_FILE
                      MSI_EXIT_CODES)
  # Each value as it was given (a ';' in one stays in it), never re-split.
  cmake_parse_arguments(PARSE_ARGV 1 S ""
    "SPLASH;ICON;CERT;VERSION;SIGN_KEY;SIGN_CERT;SIGN_TIME;UNSIGNED_COPY;OUTPUT;SUMMARY;IDENTITY_FILE;${identity_fields}"
    "PACKAGES;MKSTUBRES_ARGS")
  set(fn "qovo_add_stub(${name})")
  if(S_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${fn}: unknown arguments ${S_UNPARSED_ARGUMENTS}")
  endif()
  foreach(keyword IN LISTS S_KEYWORDS_MISSING_VALUES)
    message(FATAL_ERROR "${fn}: ${keyword} has no value (a value that spells a keyword of qovo_add_stub() "
                        "counts as that keyword; an empty one is given as \"\")")
  endforeach()
  if(NOT S_PACKAGES)
    message(FATAL_ERROR "${fn}: PACKAGES ARCH=FILE... is required")
  endif()
  # The generator checks every other value; these are its own options.
  foreach(arg IN LISTS S_MKSTUBRES_ARGS)
    if(arg MATCHES "[][;]")
      message(FATAL_ERROR "${fn}: MKSTUBRES_ARGS value '${arg}' holds a ';', '[' or ']', which the build cannot pass on")
    endif()
  endforeach()
  foreach(p OBJECTS MANIFEST LAYOUT SPLASH ICON CERT VERSION OUTPUT_DIR STRICT DEPENDS)
    get_target_property(ctx_${p} QovoStub::inputs QOVO_${p})
  endforeach()
  foreach(kind SPLASH ICON CERT VERSION)
    if(NOT S_${kind})
      set(S_${kind} "${ctx_${kind}}")
    endif()
  endforeach()
  if(NOT S_OUTPUT)
    set(dir "${ctx_OUTPUT_DIR}")
    if(NOT dir)
      set(dir "${CMAKE_CURRENT_BINARY_DIR}")
    endif()
    set(S_OUTPUT "${dir}/${name}.exe")
  endif()
  get_filename_component(S_OUTPUT "${S_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  set(tools "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tools")
  set(mkstubres "${tools}/mkstubres.py")
  set(gen "${CMAKE_CURRENT_BINARY_DIR}/${name}.gen")
  file(MAKE_DIRECTORY "${gen}")

  # The identity reaches the generator as data, one FIELD=value a line; a
  # line break in a value would start another line, so it is refused here.
  # An IDENTITY_FILE is passed on as it is; the generator reads it.
  get_filename_component(output_name "${S_OUTPUT}" NAME)
  set(identity "${gen}/identity.txt")
  set(lines)
  if(NOT "${S_IDENTITY_FILE}" STREQUAL "")
    foreach(field IN LISTS identity_fields)
      if(NOT "${S_${field}}" STREQUAL "")
        message(FATAL_ERROR "${fn}: ${field} and IDENTITY_FILE do not go together")
      endif()
    endforeach()
    if(NOT EXISTS "${S_IDENTITY_FILE}" OR IS_DIRECTORY "${S_IDENTITY_FILE}")
      message(FATAL_ERROR "${fn}: identity file '${S_IDENTITY_FILE}' does not exist")
    endif()
    file(READ "${S_IDENTITY_FILE}" lines)
    if(NOT lines MATCHES "(^|\n)$")
      string(APPEND lines "\n")
    endif()
    if(NOT lines MATCHES "(^|\n)ORIGINAL_FILENAME=[^\n]")
      string(APPEND lines "ORIGINAL_FILENAME=${output_name}\n")
    endif()
  else()
    if("${S_ORIGINAL_FILENAME}" STREQUAL "")
      set(S_ORIGINAL_FILENAME "${output_name}")
    endif()
    foreach(field IN LISTS identity_fields)
      if(S_${field} MATCHES "[\r\n]")
        message(FATAL_ERROR "${fn}: ${field} holds a line break")
      endif()
      string(APPEND lines "${field}=${S_${field}}\n")
    endforeach()
  endif()
  file(WRITE "${identity}.new" "${lines}")
  file(COPY_FILE "${identity}.new" "${identity}" ONLY_IF_DIFFERENT)
  file(REMOVE "${identity}.new")

  set(later)
  if(NOT S_CERT)
    message(WARNING "${fn}: no CERT; the stub carries a throwaway certificate made in the build tree")
    find_program(QOVO_OPENSSL openssl REQUIRED)
    set(S_CERT "${gen}/throwaway-cert.der")
    list(APPEND later --generated "${S_CERT}")
    add_custom_command(OUTPUT "${S_CERT}"
      COMMAND "${QOVO_OPENSSL}" genpkey -quiet -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "${gen}/throwaway-key.pem"
      COMMAND "${QOVO_OPENSSL}" req -x509 -new -key "${gen}/throwaway-key.pem" -days 3650
              -subj "/CN=Throwaway Publisher" -addext extendedKeyUsage=codeSigning -outform DER -out "${S_CERT}"
      COMMENT "Making a throwaway publisher certificate for ${name}" VERBATIM)
  endif()

  # Lists of values keep each value whole, for the generator to judge.
  set(pkg_args)
  set(pkg_files)
  foreach(p IN LISTS S_PACKAGES)
    _qovo_append_whole(pkg_args --package)
    _qovo_append_whole(pkg_args "${p}")
    string(REGEX REPLACE "^[^=]*=" "" f "${p}")
    _qovo_append_whole(pkg_files "${f}")
  endforeach()
  # A file in the build tree that is not there yet is one the build makes.
  foreach(f IN LISTS pkg_files ITEMS "${S_SPLASH}" "${S_ICON}" "${S_CERT}" "${S_SIGN_KEY}" "${S_SIGN_CERT}")
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${f}" NORMALIZE in_build)
    if(f AND in_build AND NOT EXISTS "${f}")
      _qovo_append_whole(later --generated)
      _qovo_append_whole(later "${f}")
    endif()
  endforeach()
  set(strict)
  if(ctx_STRICT)
    set(strict --strict)
  endif()

  # Refuse bad input now, with the generator's one line, rather than in the
  # build. Single values go quoted, never through a list, so that a ']' in
  # one cannot merge it with the next.
  execute_process(COMMAND "${Python3_EXECUTABLE}" "${mkstubres}" ${strict} ${pkg_args} --splash "${S_SPLASH}"
                          --icon "${S_ICON}" --cert "${S_CERT}" --version "${S_VERSION}" --manifest "${ctx_MANIFEST}"
                          --sign-key "${S_SIGN_KEY}" --sign-cert "${S_SIGN_CERT}" --sign-time "${S_SIGN_TIME}"
                          --identity "${identity}" --print-identity ${later} --check-path "${S_OUTPUT}"
                          --check-path "${S_UNSIGNED_COPY}" --check-path "${S_IDENTITY_FILE}" ${S_MKSTUBRES_ARGS}
                  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE resolved)
  if(NOT rc EQUAL 0)
    string(REGEX REPLACE "^mkstubres: " "" err "${err}")
    string(STRIP "${err}" err)
    message(FATAL_ERROR "${fn}: ${err}")
  endif()
  # What the generator warns of (a host that no package fits) is told, and the build goes on.
  string(REGEX MATCHALL "mkstubres: warning: [^\n]*" warnings "${err}")
  foreach(w IN LISTS warnings)
    string(REGEX REPLACE "^mkstubres: warning: " "" w "${w}")
    message(WARNING "${fn}: ${w}")
  endforeach()
  # The signature describes the program by its title, as the generator settled it.
  if(NOT resolved MATCHES "(^|\n)TITLE=([^\n]*)")
    message(FATAL_ERROR "${fn}: the resource generator did not tell the title")
  endif()
  set(title "${CMAKE_MATCH_2}")
  if(NOT "${S_IDENTITY_FILE}" STREQUAL "")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${S_IDENTITY_FILE}")
  endif()

  add_custom_command(OUTPUT "${gen}/QovoStubResources.rc" "${gen}/QovoStubBuildData.cpp"
    COMMAND "${Python3_EXECUTABLE}" "${mkstubres}" ${strict} ${pkg_args} --splash "${S_SPLASH}"
            --icon "${S_ICON}" --cert "${S_CERT}" --version "${S_VERSION}" --manifest "${ctx_MANIFEST}"
            --identity "${identity}" --out "${gen}" ${S_MKSTUBRES_ARGS}
    DEPENDS "${mkstubres}" "${ctx_LAYOUT}" ${pkg_files} "${S_SPLASH}" "${S_ICON}" "${S_CERT}" "${ctx_MANIFEST}"
            "${identity}"
    COMMENT "Generating the resources of ${name}" VERBATIM)
  add_executable(${name} ${ctx_OBJECTS} "${gen}/QovoStubResources.rc" "${gen}/QovoStubBuildData.cpp")
  set_source_files_properties("${gen}/QovoStubResources.rc" PROPERTIES
                              OBJECT_DEPENDS "${pkg_files};${S_SPLASH};${S_ICON};${ctx_MANIFEST}")
  if(ctx_DEPENDS)
    add_dependencies(${name} ${ctx_DEPENDS})
  endif()
  get_filename_component(out_dir "${S_OUTPUT}" DIRECTORY)
  get_filename_component(out_name "${S_OUTPUT}" NAME_WE)
  get_filename_component(out_ext "${S_OUTPUT}" LAST_EXT)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${out_dir}" OUTPUT_NAME "${out_name}"
                                           SUFFIX "${out_ext}")
  qovo_stub_link(${name})
  # The packages at a page-aligned file offset are mapped at load, not copied.
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND "${Python3_EXECUTABLE}" "${tools}/pealign.py" "$<TARGET_FILE:${name}>" VERBATIM)

  # The check above made sure that SIGN_KEY and SIGN_CERT come together.
  if(S_SIGN_KEY)
    _qovo_stub_sign(${name} "${out_name}${out_ext}" "${gen}" "${S_SIGN_KEY}" "${S_SIGN_CERT}" "${S_SIGN_TIME}"
                    "${S_UNSIGNED_COPY}" "${title}")
  endif()
  # The summary describes the finished (signed) program, so it comes last.
  if(S_SUMMARY)
    get_filename_component(S_SUMMARY "${S_SUMMARY}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND "${Python3_EXECUTABLE}" "${mkstubres}" ${pkg_args} --splash "${S_SPLASH}" --icon "${S_ICON}"
              --cert "${S_CERT}" --version "${S_VERSION}" --manifest "${ctx_MANIFEST}" --identity "${identity}"
              --summary "${S_SUMMARY}" --setup "$<TARGET_FILE:${name}>"
      COMMENT "Writing the setup summary of ${name}" VERBATIM)
  endif()
endfunction()
