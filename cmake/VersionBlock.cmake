# The executable's version block, kept here alone and generated from here: on Windows a version
# resource beside the icon, elsewhere a read-only section ".quorvale_version" of the executable
# that readelf can show (readelf -p .quorvale_version quorvale).

# The version is the project's: four numbers, and as text the major number, the minor with two
# digits and the revision with four ("1.00.0001" for 1.0.0.1).
set(QUORVALE_VERSION_NUMBERS ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR}
    ${PROJECT_VERSION_PATCH} ${PROJECT_VERSION_TWEAK})
function(quorvale_zero_padded number digits out)
    string(LENGTH "${number}" length)
    math(EXPR zeros "${digits} - ${length}")
    set(padding "")
    if(zeros GREATER 0)
        string(REPEAT "0" ${zeros} padding)
    endif()
    set(${out} "${padding}${number}" PARENT_SCOPE)
endfunction()
quorvale_zero_padded(${PROJECT_VERSION_MINOR} 2 minor)
quorvale_zero_padded(${PROJECT_VERSION_TWEAK} 4 revision)
set(QUORVALE_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.${minor}.${revision}")
set(QUORVALE_FILE_OS 4)    # 32-bit Windows
set(QUORVALE_FILE_TYPE 1)  # application
set(QUORVALE_LANGUAGE 0x0409)  # U.S. English
set(QUORVALE_CODE_PAGE 1200)   # Unicode

# The string table "040904B0", in this order.
set(QUORVALE_STRING_KEYS
    FileDescription LegalCopyright LegalTrademarks ProductName
    FileVersion ProductVersion InternalName OriginalFilename)
set(QUORVALE_FileDescription "Program for use with Ultima Online®.")
set(QUORVALE_LegalCopyright "Copyright © ${QUORVALE_COPYRIGHT_YEAR} ${QUORVALE_AUTHORS}")
set(QUORVALE_LegalTrademarks "Ultima Online® is a registered trademark of its owner.")
set(QUORVALE_ProductName "Quorvale")
set(QUORVALE_FileVersion "${QUORVALE_VERSION_TEXT}")
set(QUORVALE_ProductVersion "${QUORVALE_VERSION_TEXT}")
set(QUORVALE_InternalName "Quorvale")
set(QUORVALE_OriginalFilename "Quorvale.exe")

set(QUORVALE_VERSION_BLOCK_DIR ${CMAKE_CURRENT_LIST_DIR})

# Gives `target` the version block, and on Windows the icon `icon` too.
function(quorvale_add_version_block target icon)
    list(JOIN QUORVALE_VERSION_NUMBERS "," numbers)
    list(JOIN QUORVALE_VERSION_NUMBERS "." dotted)
    if(WIN32)
        set(QUORVALE_VERSION_COMMAS ${numbers})
        set(QUORVALE_ICON ${icon})
        set(strings "")
        foreach(key IN LISTS QUORVALE_STRING_KEYS)
            string(APPEND strings "            VALUE \"${key}\", \"${QUORVALE_${key}}\"\n")
        endforeach()
        set(QUORVALE_STRING_VALUES "${strings}")
        configure_file(${QUORVALE_VERSION_BLOCK_DIR}/version.rc.in
                       ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc @ONLY)
        target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
        # The resource compiler does not tell the build that the script reads the icon.
        set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc PROPERTIES
                                    OBJECT_DEPENDS ${icon})
    else()
        set(fields
            "Fixed.FileVersion=${dotted}" "Fixed.ProductVersion=${dotted}"
            "Fixed.FileFlagsMask=0" "Fixed.FileFlags=0"
            "Fixed.FileOS=${QUORVALE_FILE_OS}" "Fixed.FileType=${QUORVALE_FILE_TYPE}"
            "Fixed.FileSubtype=0" "Fixed.FileDate=0"
            "VarFileInfo.Translation=${QUORVALE_LANGUAGE},${QUORVALE_CODE_PAGE}")
        foreach(key IN LISTS QUORVALE_STRING_KEYS)
            list(APPEND fields "040904B0.${key}=${QUORVALE_${key}}")
        endforeach()
        set(text "")
        foreach(field IN LISTS fields)
            string(REPLACE "\\" "\\\\" field "${field}")
            string(REPLACE "\"" "\\\"" field "${field}")
            string(APPEND text "    \"${field}\\0\"\n")
        endforeach()
        set(QUORVALE_VERSION_FIELDS "${text}")
        configure_file(${QUORVALE_VERSION_BLOCK_DIR}/VersionBlock.cpp.in
                       ${CMAKE_CURRENT_BINARY_DIR}/${target}_VersionBlock.cpp @ONLY)
        target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_VersionBlock.cpp)
    endif()
endfunction()
