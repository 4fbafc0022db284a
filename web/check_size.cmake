# SPDX-License-Identifier: MIT
# Run with cmake -P: fails unless FILE exists and holds at most LIMIT bytes.
cmake_minimum_required(VERSION 3.20)
if(NOT EXISTS "${FILE}")
  message(FATAL_ERROR "${FILE} does not exist")
endif()
file(SIZE "${FILE}" size)
message(STATUS "${FILE}: ${size} bytes (limit ${LIMIT})")
if(size GREATER LIMIT)
  message(FATAL_ERROR "${FILE} holds ${size} bytes, more than ${LIMIT}")
endif()
