" SPDX-License-Identifier: MIT
" Programs of the lexer's language: the filetype `lexer`.
autocmd BufRead,BufNewFile *.lx setfiletype lexer
