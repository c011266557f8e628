// A libvelk.so in Go, built with -buildmode=c-shared: the four entry
// points of velk/plugin.h, exported under their plain names by cgo's
// //export, as int64, which is C's int64_t. The Go runtime starts when
// velk-cli opens the library; velk-plugin(7) says what that changes.
package main

import "C"

//export Add
func Add(a, b int64) int64 { return a + b }

//export Subtract
func Subtract(a, b int64) int64 { return a - b }

//export Multiply
func Multiply(a, b int64) int64 { return a * b }

// Divide gives 0 for a divisor of 0: a Go panic in an entry point ends
// velk-cli. velk-cli passes 5.
//
//export Divide
func Divide(a, b int64) int64 {
	if b == 0 {
		return 0
	}
	return a / b
}

// A c-shared build needs a main package, whose main never runs.
func main() {}
