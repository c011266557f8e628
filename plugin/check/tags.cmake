# Every tag velk-plugin-check gives, each once: its name, its severity,
# what it means and its fix. The checker's findings take their severity and
# fix texts from here, and so do --list-tags, --explain and the rules of its
# SARIF log; the DIAGNOSTICS of velk-plugin-check(1) are made from it when
# the page is built (VelkCheckTags.cmake). A tag is stable once released:
# CI setups name it in --suppress and in suppression files.
#
# velk_check_tag(<tag> error|warning|note MEANS <text>
#                [FIX [KEY <key>] [WHEN <case>] <text>]...)
#
# MEANS says what the finding means, in sentences. Each FIX is the fix as the
# finding's line ends with it; a tag with several names each by KEY (the
# code asks for fix("tag", "key")), and says by WHEN the case it is for.
# A fix text may hold {NAME}s, filled in by the code in turn with what the
# file holds; @VAR@ is a default of defaults.h.

# Errors: velk-cli would refuse the file, skip it, crash or compute with the
# wrong types.
velk_check_tag(not-elf error
  MEANS [[The file is no ELF file at all: empty, text, or an archive (.a). velk-cli opens a shared object.]]
  FIX [[build it with -shared]])
velk_check_tag(corrupt-elf error
  MEANS [[libelf cannot read its headers or sections: the file is cut short or damaged, and the loader may refuse it or misread it.]]
  FIX [[build it again]])
velk_check_tag(wrong-machine error
  MEANS [[Built for another class or machine than velk-cli's, such as "built for ELFCLASS32 i386, velk-cli is ELFCLASS64 x86-64", or the x32 ABI's "ELFCLASS32 x86-64"; other machines go by their elf.h names, such as EM_MIPS. The loader skips such a file without a word and goes on along its path, so velk-cli may run another libvelk.so instead. The other checks that read the file are made all the same, so that a suppressed wrong-machine hides no other finding.]]
  FIX WHEN [[it is of a machine the checker does not know]] [[build it with velk-cli's compiler and flags]]
  FIX KEY cross WHEN [[it is of a machine the checker knows (x86_64, aarch64), as a cross build's plugin is]]
    [[if it is a cross build for {MACHINE}, check it with --machine {MACHINE}; else build it with velk-cli's compiler and flags]]
  FIX KEY given WHEN [[--machine names another machine than the file's]]
    [[build it for {MACHINE} (with {TRIPLET}-gcc, say)]])
velk_check_tag(debug-only error
  MEANS [[The file holds only debug information, as objcopy --only-keep-debug leaves it: no code, nothing to load.]]
  FIX [[check the file it was split from, which velk-cli opens and this one describes]])
velk_check_tag(not-shared-object error
  MEANS [[An object file (.o), or an executable, position-independent or not: the build forgot -shared (and defined a main to link at all).]]
  FIX WHEN [[it is an object file]] [[link it with -shared]]
  FIX KEY executable WHEN [[it is an executable]] [[link it with -shared (and no main)]])
velk_check_tag(unreadable error
  MEANS [[The file cannot be read: it does not exist, it may not be read, or it is a directory, a FIFO, a socket or a device, which the checker never reads. The same holds for every file a file names: a debug link, a build ID's debug file, a split unit's .dwo or a library it needs that is not a regular file is not read. The other files are checked all the same.]]
  FIX [[name the built libvelk.so itself, readable by the checker]])
velk_check_tag(load-failed error
  MEANS [[The loader refuses the file when it opens it as velk-cli does (RTLD_NOW | RTLD_LOCAL); the line gives the loader's words. A plugin built with a sanitizer gets the fix that load-crashed gives it.]]
  FIX KEY missing-library WHEN [[a library it needs is not found]]
    [[install the library it needs where the loader looks, or link it with a run path relative to the file ($ORIGIN)]]
  FIX KEY undefined-symbol WHEN [[a reference resolves nowhere ("undefined symbol")]]
    [[link it with the library that defines the symbol, and with -Wl,-z,defs so that such a link fails]]
  FIX KEY other WHEN [[the loader gives another reason]] [[build it again for velk-cli's system]])
velk_check_tag(load-crashed error
  MEANS [[Opening the file ends the process, by a signal or an exit: a constructor of it, or of a library it needs, crashes or exits, or an exit handler ends the process with another status than 0. velk-cli would end so too. The line quotes what the process said last on standard error, as: it said: "config file missing".]]
  FIX [[make the constructors return (gdb --args velk-cli shows where the process ends)]]
  FIX KEY preload WHEN [[it is built with a sanitizer (-fsanitize=address), whose runtime it names among the libraries it needs]]
    [[it needs {RUNTIME}, which must be loaded first: check it, and run velk-cli, with LD_PRELOAD={RUNTIME}]]
  FIX KEY preload-path WHEN [[that runtime is one the loader's search does not find (clang's)]]
    [[it needs {RUNTIME}, which must be loaded first: check it, and run velk-cli, with LD_PRELOAD={RUNTIME} (its full path, which the loader's search does not find)]])
velk_check_tag(load-timed-out error
  MEANS [[Opening the file takes more than the time limit (@VELK_CHECK_DEFAULT_TIMEOUT_SECONDS@ seconds, or --timeout): a constructor of it, or of a library it needs, does not return. Long work belongs in a thread of its own, or in the first call.]]
  FIX [[make the constructors return, or give --timeout more seconds if it is only slow]])
velk_check_tag(no-helper error
  MEANS [[velk-plugin-load, which opens the file for the checker, did not run; the line says why.]]
  FIX [[reinstall velk-plugin-check]])
velk_check_tag(missing-entry-point error
  MEANS [[One of the four resolves nowhere, in the file or in a library it needs; the line names up to three defined names at most a third of its length away (ignoring case), closest first and demangled, such as Divde. A file that defines none of the four, most likely no plugin at all, gets one line that names them all, with no guesses.]]
  FIX WHEN [[one is missing]] [[define {NAME} as velk/plugin.h declares it]]
  FIX KEY none WHEN [[none is defined]] [[define them as velk/plugin.h declares them]])
velk_check_tag(mangled-entry-point error
  MEANS [[An entry point is defined only under a C++ name, such as _Z3Addll for Add(long, long). A member function, such as Calc::Add, keeps its C++ name whatever extern "C" says.]]
  FIX WHEN [[it is a free function]] [[declare it extern "C", or include velk/plugin.h, which does]]
  FIX KEY member WHEN [[it is a member or scoped function]]
    [[move it to a free extern "C" function {NAME} at file scope, as velk/plugin.h declares it, which may call it]])
velk_check_tag(hidden-entry-point error
  MEANS [[An entry point is defined, but not exported: the file's symbol table has it local (static, in an unnamed namespace, or made local by an export map) or of other than default visibility (hidden).]]
  FIX [[define it at file scope with VELK_PLUGIN_EXPORT, as velk/plugin.h declares it]])
velk_check_tag(not-a-function error
  MEANS [[An entry point resolves to a data object, or to an absolute address (0, or one in no file the loader opened).]]
  FIX [[define it as a function]])
velk_check_tag(wrong-signature error
  MEANS [[The DWARF of an entry point gives another signature than int64_t (int64_t, int64_t): floating-point, unsigned, a pointer, or another number of parameters; the line names what it found, such as double (double, double). velk-cli passes two signed 64-bit integers and reads one back.]]
  FIX [[define it as velk/plugin.h declares it]])
velk_check_tag(corrupt-debug-info error
  MEANS [[libdw cannot read the DWARF of the file, or of the library that defines an entry point; the signatures were not checked.]]
  FIX [[build it again]])
velk_check_tag(bad-load-report error
  MEANS [[What the helper reported of the load contradicts what the file and the libraries it needs define (a name "found" in a library that defines no such name), or the report is missing, cut short or garbled. Code that the load ran, a constructor, can write that report; the verdict read from the file, which no code of it can change, stands.]]
  FIX [[check the file with --no-load, and never run it]])
velk_check_tag(check-timed-out error
  MEANS [[Checking the file took more than the time limit (@VELK_CHECK_DEFAULT_TIMEOUT_SECONDS@ seconds, or --timeout), the checker's own reading of it included: it is built to be slow to read, or is very large. The run ends there, with the files before it told of; later files are not checked.]]
  FIX [[give --timeout more seconds if it is only large]])
velk_check_tag(not-opened error
  MEANS [[With --which: velk-cli's search for libvelk.so opens another file, or none, with the reason. A file that does not load itself, and fails so in the search too, is told once, by its load-* line; a constructor that hangs is waited out once.]]
  FIX [[name the plugin's folder first in LD_LIBRARY_PATH, or install it where the loader looks first]])

# Warnings: it runs, but not as a plugin should be.
velk_check_tag(narrow-signature warning
  MEANS [[An entry point takes or gives signed 32-bit integers (int, int32_t, Rust's i32): right for velk-cli's operands, 10 and 5, and their results on x86-64 and AArch64 (velk-cli(1) says why), but not for every operand or result. The default library takes greeting's 32-bit Add so, and passes with this one warning.]]
  FIX [[use int64_t]])
velk_check_tag(extra-exports warning
  MEANS [[Names exported beyond the four. The line names at most @VELK_CHECK_EXPORTS_LISTED@, shortest first and demangled, and how many others there are; --format=json and sarif give the whole list. velk_add_plugin and the Go example link with an export map.]]
  FIX [[build with -fvisibility=hidden, or link with an export map that makes all else local (-Wl,--version-script)]]
  FIX KEY weak-cpp WHEN [[among them are weak C++ template instances or inline functions]]
    [[link with an export map that makes all else local (-Wl,--version-script); -fvisibility=hidden does not hide the weak C++ template instances and inline functions that headers, such as libstdc++'s, give default visibility]])
velk_check_tag(absolute-run-path warning
  MEANS [[Its run path names an absolute folder, which another machine or install lacks: most often the build tree.]]
  FIX [[link without it, or give a path relative to the file ($ORIGIN)]])
velk_check_tag(relative-run-path warning
  MEANS [[Its run path names a relative folder (or is empty), which the loader takes relative to the current folder of whatever runs velk-cli, not to the file. An entry that begins with $ORIGIN or ${ORIGIN} is the file's own folder, and is not told.]]
  FIX [[give a path relative to the file ($ORIGIN/{ENTRY}), or link without it]])
velk_check_tag(calls-exit warning
  MEANS [[It imports exit, _exit, _Exit or quick_exit: if that runs, velk-cli ends without its lines. abort is not told: every Rust and Go runtime, and C's assert, import it for the fatal error that ends velk-cli anyway.]]
  FIX [[return a result instead, and leave ending the process to velk-cli]])
velk_check_tag(executable-stack warning
  MEANS [[It asks for an executable stack, or has no PT_GNU_STACK header, which means the same: the loader then makes velk-cli's whole stack executable.]]
  FIX [[link with -z noexecstack, and mark assembler sources with a .note.GNU-stack section]])
velk_check_tag(text-relocations warning
  MEANS [[It has text relocations: the loader must write to its code.]]
  FIX [[compile every object with -fPIC]])
velk_check_tag(dependency-not-found warning
  MEANS [[A library the file needs (DT_NEEDED) is nowhere the loader looks here (its run path, LD_LIBRARY_PATH, /etc/ld.so.cache, the default folders), as the checker finds without loading the file (--no-load, --machine, or a file of another machine): velk-cli would not open it here. What the machine running the check holds decides, so it is a warning; an entry point that no library found defines is still missing-entry-point.]]
  FIX [[install it where the loader looks, or link the file with a run path relative to it ($ORIGIN)]])
velk_check_tag(file-name warning
  MEANS [[The file is not named libvelk.so, the only name velk-cli opens.]]
  FIX [[name the file so, or install it so]])

# Notes.
velk_check_tag(not-loaded note
  MEANS [[With --no-load, --machine, or a file built for another machine: the file was not opened, so its constructors did not run, and what only the loader can tell was not checked. The four, the libraries it needs (looked up the loader's way, in the folders of the file's machine) and what they define were judged from the files all the same.]]
  FIX KEY foreign WHEN [[the file is built for another machine]] [[check it on {MACHINE} too]])
velk_check_tag(defined-elsewhere note
  MEANS [[An entry point is defined by a library the file needs, named with its path, as the loader found it or, without a load, as its search would; its signature is read from that library.]])
velk_check_tag(no-debug-info note
  MEANS [[The signatures were not checked: the file, or the library that defines an entry point, has no DWARF that describes them, DWARF without types, or split DWARF whose .dwo file is not found, which the line names.]]
  FIX WHEN [[it has no DWARF]]
    [[build with -g (a separate debug file found by build ID or .gnu_debuglink serves too)]]
  FIX KEY reduced WHEN [[its DWARF has no types (-g1, or Rust's -C debuginfo=1)]]
    [[build with -g2 (Rust: -C debuginfo=2)]]
  FIX KEY split WHEN [[a .dwo file of its split DWARF is missing]]
    [[keep the .dwo files beside it or where the build left them, or build without -gsplit-dwarf]]
  FIX KEY unread WHEN [[a debug file it names is no regular file (a FIFO, a device), or its compressed debug sections would inflate past @VELK_CHECK_MAX_INFLATED_MEBIBYTES@ MiB]]
    [[keep the debug files it names regular files, and its debug sections of a sane size]])
velk_check_tag(stale-debug-file note
  MEANS [[The file's .gnu_debuglink names a file whose CRC is not the one it records: another build's debug file, which is not used.]]
  FIX [[split the debug file from this build again]])
