# Turns every file of assets/ into a pair of link-time constants: NAME, the file's
# bytes unchanged, and NAME_len, its size as a 32-bit int. NAME is the file's stem,
# an underscore and its extension in lower case, with two leading underscores when
# the stem starts with a digit (14heart_small.png -> __14heart_small_png).
#
# The bytes go in with the assembler's .incbin, so embedding costs no compile time,
# and each asset is listed as a dependency so that editing one rebuilds the object.

function(vx_resource_name file out)
    get_filename_component(stem "${file}" NAME_WE)
    get_filename_component(ext "${file}" LAST_EXT)
    string(SUBSTRING "${ext}" 1 -1 ext)
    string(TOLOWER "${ext}" ext)
    set(name "${stem}_${ext}")
    string(MAKE_C_IDENTIFIER "${name}" name)
    if(stem MATCHES "^[0-9]")
        set(name "__${stem}_${ext}")
    endif()
    set(${out} "${name}" PARENT_SCOPE)
endfunction()

function(vx_embed_assets target asset_dir)
    file(GLOB assets CONFIGURE_DEPENDS "${asset_dir}/*")
    list(SORT assets)
    set(asm "${CMAKE_CURRENT_BINARY_DIR}/embedded_assets.S")
    set(text "/* Generated from assets/ at configure time; do not edit. */\n")
    string(APPEND text "\t.section .note.GNU-stack,\"\",@progbits\n")
    string(APPEND text "\t.section .rodata\n")
    foreach(file IN LISTS assets)
        if(IS_DIRECTORY "${file}")
            continue()
        endif()
        vx_resource_name("${file}" name)
        string(APPEND text "\n\t.global ${name}\n\t.type ${name}, @object\n\t.balign 16\n")
        string(APPEND text "${name}:\n\t.incbin \"${file}\"\n${name}_end:\n")
        string(APPEND text "\t.size ${name}, ${name}_end - ${name}\n")
        string(APPEND text "\t.global ${name}_len\n\t.type ${name}_len, @object\n\t.balign 4\n")
        string(APPEND text "${name}_len:\n\t.int ${name}_end - ${name}\n\t.size ${name}_len, 4\n")
    endforeach()
    file(CONFIGURE OUTPUT "${asm}" CONTENT "${text}")
    set_source_files_properties("${asm}" PROPERTIES OBJECT_DEPENDS "${assets}")
    target_sources(${target} PRIVATE "${asm}")
endfunction()
