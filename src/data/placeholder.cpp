// replaced by the Firebird layer
