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

# The assembly for one constant NAME holding FILE's bytes and NAME_len its size,
# appended to the variable named by out. ELF (Linux) marks symbols with their
# type and size; PE/COFF (Windows) has neither, keeps read-only data in .rdata
# and, on x86-64, names symbols without a leading underscore, as C does.
function(vx_asm_blob out name file)
    set(text "${${out}}")
    if(WIN32)
        string(APPEND text "\n\t.global ${name}\n\t.balign 16\n")
        string(APPEND text "${name}:\n\t.incbin \"${file}\"\n${name}_end:\n")
        string(APPEND text "\t.global ${name}_len\n\t.balign 4\n")
        string(APPEND text "${name}_len:\n\t.int ${name}_end - ${name}\n")
    else()
        string(APPEND text "\n\t.global ${name}\n\t.type ${name}, @object\n\t.balign 16\n")
        string(APPEND text "${name}:\n\t.incbin \"${file}\"\n${name}_end:\n")
        string(APPEND text "\t.size ${name}, ${name}_end - ${name}\n")
        string(APPEND text "\t.global ${name}_len\n\t.type ${name}_len, @object\n\t.balign 4\n")
        string(APPEND text "${name}_len:\n\t.int ${name}_end - ${name}\n\t.size ${name}_len, 4\n")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The opening of a file of such constants: read-only data, and on ELF no
# executable stack.
function(vx_asm_opening out)
    if(WIN32)
        set(${out} "${${out}}\t.section .rdata,\"dr\"\n" PARENT_SCOPE)
    else()
        set(${out} "${${out}}\t.section .note.GNU-stack,\"\",@progbits\n\t.section .rodata\n" PARENT_SCOPE)
    endif()
endfunction()

function(vx_embed_assets target asset_dir)
    file(GLOB assets CONFIGURE_DEPENDS "${asset_dir}/*")
    list(SORT assets)
    set(asm "${CMAKE_CURRENT_BINARY_DIR}/embedded_assets.S")
    set(text "/* Generated from assets/ at configure time; do not edit. */\n")
    vx_asm_opening(text)
    foreach(file IN LISTS assets)
        if(IS_DIRECTORY "${file}")
            continue()
        endif()
        vx_resource_name("${file}" name)
        vx_asm_blob(text "${name}" "${file}")
    endforeach()
    file(CONFIGURE OUTPUT "${asm}" CONTENT "${text}")
    set_source_files_properties("${asm}" PROPERTIES OBJECT_DEPENDS "${assets}")
    target_sources(${target} PRIVATE "${asm}")
endfunction()
