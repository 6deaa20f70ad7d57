#pragma once

#include <span>
#include <string>
#include <type_traits>

namespace platform {

// One symbol that a library loaded at run time must provide, and where its
// address goes.
struct LibrarySymbol {
  const char* name;
  void (*set)(void*);
};

// Sets a function or data pointer of ours to a symbol's address.
template <auto& pointer>
void setSymbolPointer(void* address) {
  pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(address);
}

// What a list of a library's symbols, each X(name) or for a variable
// X(name, pointer), becomes: our pointers under the symbols' own names (null
// until loaded) and the table that loadSharedLibrary fills them from.
#define PLATFORM_SYMBOL_POINTER(name) inline decltype(&::name) name = nullptr;
#define PLATFORM_VARIABLE_POINTER(name, pointer) inline decltype(&::name) pointer = nullptr;
#define PLATFORM_SYMBOL_ENTRY(name) {#name, ::platform::setSymbolPointer<name>},
#define PLATFORM_VARIABLE_ENTRY(name, pointer) {#name, ::platform::setSymbolPointer<pointer>},

// Loads `library` with dlopen and hands each symbol's address to its setter,
// all or nothing: false, with `why` saying what is missing, when the library or
// any of the symbols cannot be found; the pointers then keep what they held.
// The library stays loaded for the rest of the process.
bool loadSharedLibrary(const char* library, std::span<const LibrarySymbol> symbols,
                       std::string& why);

}  // namespace platform
