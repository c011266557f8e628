//! A libvelk.so in Rust: the four entry points of velk/plugin.h, as a
//! `cdylib` with no crates. `#[no_mangle]` keeps the plain names and
//! `extern "C"` the C calling convention; `i64` is C's `int64_t`.
//!
//! Arithmetic wraps, as C's does in practice, rather than panicking: a
//! panic cannot unwind out of an `extern "C"` function, and ends velk-cli.

#![allow(non_snake_case)]

#[no_mangle]
pub extern "C" fn Add(a: i64, b: i64) -> i64 {
    a.wrapping_add(b)
}

#[no_mangle]
pub extern "C" fn Subtract(a: i64, b: i64) -> i64 {
    a.wrapping_sub(b)
}

#[no_mangle]
pub extern "C" fn Multiply(a: i64, b: i64) -> i64 {
    a.wrapping_mul(b)
}

/// velk-cli passes 5; a caller that passes 0 gets 0, not a panic.
#[no_mangle]
pub extern "C" fn Divide(a: i64, b: i64) -> i64 {
    if b == 0 {
        0
    } else {
        a.wrapping_div(b)
    }
}
