// The one way into Boost: Boost 1.74's Asio needs <utility> before it under -std=c++23.
#pragma once
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast.hpp>
