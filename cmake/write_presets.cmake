# Writes CMakePresets.json from targets.txt:
#
#   cmake -P cmake/write_presets.cmake [OUTPUT]
#
# Besides `default` and `sanitize`, every target gets configure, build,
# test, package and workflow presets of its name. The `presets` test fails
# when the file differs from what this writes.
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/wine_settings.cmake)
if(NOT OUTPUT)
    set(OUTPUT ${CMAKE_CURRENT_LIST_DIR}/../CMakePresets.json)
endif()

envdump_targets(targets)
set(configure "")
set(build "")
set(test "")
set(package "")
set(workflow "")

# `entries` gets `text` appended, with a comma after the entry before it.
# A function, not a macro, so that the presets' own ${sourceDir} and
# ${presetName} stay as they are.
function(append entries text)
    set(value "${${entries}}")
    if(NOT value STREQUAL "")
        string(APPEND value ",\n")
    endif()
    string(APPEND value "${text}")
    set(${entries} "${value}" PARENT_SCOPE)
endfunction()

function(preset_for name configure_preset tests_base)
    set(build_entry "    {\n      \"name\": \"${name}\",\n      \"configurePreset\": \"${configure_preset}\"\n    }")
    append(build "${build_entry}")
    set(test_entry "    {\n      \"name\": \"${name}\",\n      \"configurePreset\": \"${configure_preset}\",\n      \"inherits\": \"${tests_base}\"\n    }")
    append(test "${test_entry}")
    set(steps "")
    foreach(step configure build test)
        append(steps "        {\n          \"type\": \"${step}\",\n          \"name\": \"${name}\"\n        }")
    endforeach()
    append(workflow "    {\n      \"name\": \"${name}\",\n      \"steps\": [\n${steps}\n      ]\n    }")
    foreach(list build test workflow)
        set(${list} "${${list}}" PARENT_SCOPE)
    endforeach()
endfunction()

append(configure [[    {
      "name": "base",
      "hidden": true,
      "binaryDir": "${sourceDir}/build/${presetName}",
      "cacheVariables": {
        "CMAKE_BUILD_TYPE": "Release",
        "CMAKE_COMPILE_WARNING_AS_ERROR": "ON",
        "BUILD_TESTING": "ON"
      }
    }]])
append(configure [[    {
      "name": "target",
      "hidden": true,
      "inherits": "base",
      "toolchainFile": "${sourceDir}/cmake/toolchain.cmake",
      "cacheVariables": {
        "ENVDUMP_TARGET": "${presetName}"
      }
    }]])
append(configure [[    {
      "name": "default",
      "inherits": "base",
      "displayName": "Release, native, with tests"
    }]])
append(configure [[    {
      "name": "sanitize",
      "inherits": "base",
      "displayName": "Debug with AddressSanitizer and UndefinedBehaviorSanitizer",
      "cacheVariables": {
        "CMAKE_BUILD_TYPE": "Debug",
        "ENVDUMP_STATIC": "OFF",
        "ENVDUMP_TEST_PACKAGES": "OFF",
        "ENVDUMP_SANITIZE": "ON"
      }
    }]])
preset_for(default default tests)
preset_for(sanitize sanitize tests)
append(package "    {\n      \"name\": \"default\",\n      \"configurePreset\": \"default\"\n    }")

foreach(target IN LISTS targets)
    envdump_target(${target})
    if(envdump_target_os STREQUAL "windows")
        set(display "Windows on ${envdump_target_processor} with mingw-w64")
    else()
        set(display "Linux on ${envdump_target_debian}, static on musl")
    endif()
    if(envdump_target_runner STREQUAL "wine")
        string(APPEND display ", tests under Wine")
        set(tests_base wine)
    elseif(envdump_target_runner STREQUAL "kernel")
        string(APPEND display ", tests under a Debian kernel in QEMU")
        set(tests_base tests)
    else()
        string(APPEND display ", tests native")
        set(tests_base tests)
    endif()
    append(configure "    {\n      \"name\": \"${target}\",\n      \"inherits\": \"target\",\n      \"displayName\": \"${display}\"\n    }")
    preset_for(${target} ${target} ${tests_base})
    append(package "    {\n      \"name\": \"${target}\",\n      \"configurePreset\": \"${target}\"\n    }")
endforeach()

set(bases [[    {
      "name": "tests",
      "hidden": true,
      "output": {
        "outputOnFailure": true
      },
      "execution": {
        "jobs": 8,
        "noTestsAction": "error"
      }
    },
    {
      "name": "wine",
      "hidden": true,
      "inherits": "tests",
      "environment": {
]])
set(settings "")
foreach(setting IN LISTS envdump_wine_settings)
    string(REGEX MATCH "^([^=]+)=(.*)$" setting "${setting}")
    list(APPEND settings "        \"${CMAKE_MATCH_1}\": \"${CMAKE_MATCH_2}\"")
endforeach()
list(JOIN settings ",\n" settings)
string(APPEND bases "${settings}\n      }\n    }")

file(WRITE ${OUTPUT} "{
  \"version\": 6,
  \"cmakeMinimumRequired\": {
    \"major\": 3,
    \"minor\": 25,
    \"patch\": 0
  },
  \"configurePresets\": [
${configure}
  ],
  \"buildPresets\": [
${build}
  ],
  \"testPresets\": [
${bases},
${test}
  ],
  \"packagePresets\": [
${package}
  ],
  \"workflowPresets\": [
${workflow}
  ]
}
")
