# The maker's support e-mail address and web address: build settings, shown in
# the about box and used by Help > Report A Bug and Help > Visit Website.
include_guard(GLOBAL)

set(KOVRA_SUPPORT_EMAIL "support@example.com" CACHE STRING
    "E-mail address that Help > Report A Bug writes to")
set(KOVRA_WEBSITE "https://www.example.org/kovra2/" CACHE STRING
    "Web address that Help > Visit Website opens (http or https)")

# The program refuses any other kind of web address at run time; say so now
# rather than ship a menu entry that can never work.
if(NOT KOVRA_WEBSITE MATCHES "^[Hh][Tt][Tt][Pp][Ss]?://[^/ ]+" OR KOVRA_WEBSITE MATCHES "[ \"\\]")
  message(FATAL_ERROR "KOVRA_WEBSITE must be an http or https address, not '${KOVRA_WEBSITE}'")
endif()
# The mail link is built unencoded, and both values end up in C++ string literals.
if(NOT KOVRA_SUPPORT_EMAIL MATCHES "^[^ ?&\"\\]+@[^ ?&\"\\]+$")
  message(FATAL_ERROR "KOVRA_SUPPORT_EMAIL must be a plain e-mail address, not '${KOVRA_SUPPORT_EMAIL}'")
endif()

# Gives a target the header MakerContact.h with the two settings.
function(kovra_maker_contact target)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/maker)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/MakerContact.h.in ${dir}/MakerContact.h @ONLY)
  target_include_directories(${target} PRIVATE ${dir})
endfunction()
