# Writes the fuzzers' dictionaries, OUTPUT_DIR/TARGET.dict, from the words and numbers of the sources in SOURCE_DIR.
# Run as: cmake -DSOURCE_DIR=... -DOUTPUT_DIR=... -P dictionaries.cmake

# The string literals of FILES that are made of lower-case words, as the debug console and the settings files read them.
function(words_of variable)
    set(words)
    foreach(file IN LISTS ARGN)
        file(STRINGS ${file} lines REGEX "\"[a-z][a-z0-9_. -]*\"")
        foreach(line IN LISTS lines)
            string(REGEX MATCHALL "\"[a-z][a-z0-9_. -]*\"" found "${line}")
            list(APPEND words ${found})
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES words)
    set(${variable} ${words} PARENT_SCOPE)
endfunction()

# NUMBER as BYTES bytes, most significant first, in the dictionary's escapes.
function(bytes_of variable number bytes)
    set(escaped "")
    math(EXPR shift "8 * (${bytes} - 1)")
    while(shift GREATER_EQUAL 0)
        math(EXPR byte "((${number}) >> ${shift}) & 0xff" OUTPUT_FORMAT HEXADECIMAL)
        string(REGEX REPLACE "^0x" "" byte ${byte})
        string(LENGTH ${byte} length)
        if(length EQUAL 1)
            set(byte 0${byte})
        endif()
        string(APPEND escaped "\\x${byte}")
        math(EXPR shift "${shift} - 8")
    endwhile()
    set(${variable} "\"${escaped}\"" PARENT_SCOPE)
endfunction()

# The values of the constants of type TYPE declared in FILE, as dictionary entries of BYTES bytes.
function(constants_of variable file type bytes)
    file(STRINGS ${file} lines REGEX "constexpr ${type} [a-z0-9_]+ = (0x[0-9a-f]+|[0-9]+);")
    set(entries)
    foreach(line IN LISTS lines)
        string(REGEX REPLACE ".* = (0x[0-9a-f]+|[0-9]+);.*" "\\1" number "${line}")
        bytes_of(entry ${number} ${bytes})
        list(APPEND entries ${entry})
    endforeach()
    set(${variable} ${${variable}} ${entries} PARENT_SCOPE)
endfunction()

# The byte lists such as {0x01, 0x80, 0xc2, 0x00, 0x00, ...} in FILE: addresses and masks.
function(byte_lists_of variable file)
    file(STRINGS ${file} lines REGEX "\\{0x[0-9a-f][0-9a-f](, 0x[0-9a-f][0-9a-f])+")
    set(entries)
    foreach(line IN LISTS lines)
        string(REGEX MATCH "0x[0-9a-f][0-9a-f](, 0x[0-9a-f][0-9a-f])+" list "${line}")
        string(REPLACE ", 0x" "\\x" escaped "${list}")
        string(REPLACE "0x" "\\x" escaped "${escaped}")
        list(APPEND entries "\"${escaped}\"")
    endforeach()
    set(${variable} ${${variable}} ${entries} PARENT_SCOPE)
endfunction()

function(write_dictionary target)
    list(REMOVE_DUPLICATES ARGN)
    list(JOIN ARGN "\n" text)
    file(WRITE ${OUTPUT_DIR}/${target}.dict "# Made from the sources by dictionaries.cmake.\n${text}\n")
endfunction()

set(switch ${SOURCE_DIR}/switch)

# Requests: the words of the debug console and the show command, and the numbers of the commands as a request begins
# with them.
file(GLOB diag_sources ${switch}/bcm_dax/diag/*.cpp)
words_of(request ${diag_sources} ${switch}/common/log.cpp)
file(STRINGS ${switch}/common/commands.def commands REGEX "^DAX_COMMAND\\([A-Za-z0-9]+, 0x[0-9a-f]+\\)")
foreach(command IN LISTS commands)
    string(REGEX REPLACE ".*, (0x[0-9a-f]+)\\)" "\\1" number "${command}")
    bytes_of(entry ${number} 3)
    list(APPEND request ${entry})
endforeach()
write_dictionary(request ${request})

# Frames: EtherTypes, TPIDs, subtypes and opcodes, well-known ports and group addresses.
set(frame)
foreach(file IN ITEMS ${switch}/common/wire_ids.h ${switch}/common/wire.h)
    constants_of(frame ${file} u16 2)
    constants_of(frame ${file} u8 1)
    byte_lists_of(frame ${file})
endforeach()
file(STRINGS ${switch}/common/wire_ids.h groups REGEX "= ieee\\(0x[0-9a-f]+\\);")
foreach(group IN LISTS groups)
    string(REGEX REPLACE ".*ieee\\((0x[0-9a-f]+)\\).*" "\\1" last "${group}")
    bytes_of(entry "0x0180c2000000 | ${last}" 6)
    list(APPEND frame ${entry})
endforeach()
list(APPEND frame "\"\\xff\\xff\\xff\\xff\\xff\\xff\"")
write_dictionary(frame ${frame})

# Settings: the keys that the driver reads, with their equals sign, and the separator of the four files.
file(GLOB_RECURSE driver_sources ${switch}/*.cpp ${switch}/*.h)
set(settings "\"\\x0c\"" "\"\\x0a\"" "\"true\"")
foreach(file IN LISTS driver_sources)
    file(STRINGS ${file} lines
         REGEX "(_key\\[\\] = |text_after_key\\(.*|number_after\\(.*|number_of_key\\(.*|config_[a-z_]+\\(dax_config_file, )\"[a-z_0-9]+\"")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE ".*\"([a-z_0-9]+)\".*" "\\1" key "${line}")
        list(APPEND settings "\"${key}=\"")
    endforeach()
endforeach()
write_dictionary(settings ${settings})

# Module memories: the identifiers and the codes that the driver tells modules apart by.
set(eeprom)
foreach(file IN ITEMS ${switch}/bcm_dax/port/transceiver.h ${switch}/bcm_dax/port/module_detect.cpp
                      ${switch}/bcm_dax/port/module_diagnostics.cpp)
    constants_of(eeprom ${file} u8 1)
endforeach()
write_dictionary(eeprom ${eeprom})
