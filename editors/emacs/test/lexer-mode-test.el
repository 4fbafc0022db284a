;;; lexer-mode-test.el --- lexer-mode and eglot against the library  -*- lexical-binding: t; -*-
;; SPDX-License-Identifier: MIT

;;; Commentary:

;; emacs --batch -l lexer-mode.el -l lexer-mode-test.el -f lexer-mode-test-run \
;;       LEXER_LSP LEXER_SPANS FOLDER...
;;
;; LEXER_SPANS prints the library's tokens of each line of a file. Checked:
;; - `lexer-mode-tokens' on every line of every fixture (*.lx, *.in) of the
;;   folders and on 2,000 random lines: each token's column, length and
;;   category;
;; - font-lock in a buffer of each *.lx fixture: the face of every
;;   character, by its token's category;
;; - eglot with LEXER_LSP on each *.lx fixture: the Flymake diagnostics
;;   (one warning per unrecognised token, at its columns) and the hover at
;;   the first column of every token ("CATEGORY `text`") and on a blank;
;;   and eglot's shutdown.

;;; Code:

(require 'cl-lib)
(require 'json)
(require 'eglot)
(require 'flymake)
(require 'lexer-mode)

(defvar lexer-mode-test--failures 0)
(defvar lexer-mode-test--checks 0)

(defun lexer-mode-test--fail (format-string &rest arguments)
  (setq lexer-mode-test--failures (1+ lexer-mode-test--failures))
  (when (<= lexer-mode-test--failures 40)
    (message "FAIL %s" (apply #'format format-string arguments))))

(defun lexer-mode-test--check (ok format-string &rest arguments)
  (setq lexer-mode-test--checks (1+ lexer-mode-test--checks))
  (unless ok (apply #'lexer-mode-test--fail format-string arguments)))

(defun lexer-mode-test--lines (file)
  "The lines of FILE, decoded from UTF-8 (other bytes as raw bytes), cut
at each line end as the language server cuts them."
  (with-temp-buffer
    (let ((coding-system-for-read 'utf-8-unix))
      (insert-file-contents file))
    (split-string (buffer-string) "\r\n\\|[\r\n]")))

(defun lexer-mode-test--library (spans file)
  "The library's tokens of each line of FILE: a list per line of
(COLUMN LENGTH CATEGORY TEXT), in bytes."
  (with-temp-buffer
    (let ((coding-system-for-read 'utf-8-unix))
      (unless (eq 0 (call-process spans nil t nil file))
        (error "%s failed on %s: %s" spans file (buffer-string))))
    (mapcar (lambda (line)
              (mapcar (lambda (token)
                        (list (aref token 0) (aref token 1) (intern (aref token 2))
                              (let ((text (aref token 3))) (if (stringp text) text nil))))
                      (json-parse-string line :null-object nil)))
            (split-string (buffer-string) "\n" t))))

(defun lexer-mode-test--in-characters (line tokens)
  "TOKENS with their byte columns and lengths counted in characters of LINE."
  (let ((column (make-vector (1+ (* 4 (length line))) 0))
        (byte 0))
    (dotimes (k (length line))
      (dotimes (_ (length (encode-coding-string (string (aref line k)) 'utf-8)))
        (aset column byte k)
        (setq byte (1+ byte))))
    (aset column byte (length line))
    (mapcar (lambda (token)
              (let ((from (aref column (nth 0 token))))
                (list from (- (aref column (+ (nth 0 token) (nth 1 token))) from)
                      (nth 2 token) (nth 3 token))))
            tokens)))

(defun lexer-mode-test--fixtures (folders pattern)
  (apply #'append
         (mapcar (lambda (folder) (directory-files folder t pattern)) folders)))

(defun lexer-mode-test--line-feeds-only (files folder)
  "Copies of FILES in FOLDER with every line end a line feed: Emacs keeps
the carriage returns of a file whose line ends are mixed, where the
server ends a line at each."
  (mapcar (lambda (file)
            (let ((copy (expand-file-name (file-name-nondirectory file) folder)))
              (with-temp-file copy
                (set-buffer-file-coding-system 'utf-8-unix)
                (insert (mapconcat #'identity (lexer-mode-test--lines file) "\n")))
              copy))
          files))

(defun lexer-mode-test--tokens (spans files)
  (dolist (file files)
    (let ((lines (lexer-mode-test--lines file))
          (library (lexer-mode-test--library spans file)))
      (lexer-mode-test--check (= (length lines) (length library))
                              "%s: %d lines here, %d for the library" file (length lines) (length library))
      (cl-loop for line in lines for expected in library for number from 1 do
               (let ((seen (mapcar (lambda (token) (butlast token))
                                   (lexer-mode-tokens line)))
                     (wanted (mapcar (lambda (token) (butlast token))
                                     (lexer-mode-test--in-characters line expected))))
                 (lexer-mode-test--check (equal seen wanted) "%s:%d: %S\n  library %S\n  lexer-mode %S"
                                         file number line wanted seen))))))

(defconst lexer-mode-test--pieces
  '("display" "read" "return" "if" "else" "while" "function" "iff" "If" "displays"
    "if1" "1if" "else." "x" "X1" "a2b3" "0" "007" "3.14" "1." ".5" "." ".." "1.2.3" "1x"
    "a.b" "\"a b\"" "\"\"" "\"" "\"abc" "\"x\ty\"" "\"if\"" "\"a\"b\"" "\"é\"" "\"  \""
    "\"= x\"" "\"if 3.14 ( ;\"" "=" "==" "===" "<" ">" "<=" ">=" "<==" "=>" "<>" "!" "!="
    "&&" "||" "&" "|" "&&&" "+" "-" "*" "/" "%" "//" "///" "++" "(" ")" "{" "}" ":" ";"
    "," "_" "#" "@" "[" "]" "'" "$" "\\" "^" "`" "~" "?" "\x01" "\x7f" "_x" "x_1"
    "_\"" "#\"" "\"_" "é" "中" "😀" "café" "😀smile" "ü\"")
  "Pieces of every kind of token and of the bytes around them.")

(defun lexer-mode-test--random-lines (count)
  "COUNT lines of pieces joined with and without blanks, from a fixed seed."
  (random "lexer-mode")
  (let ((blanks ["" "" "" " " " " "  " "\t" " \t " "\v" "\f"])
        (pieces (vconcat lexer-mode-test--pieces))
        (lines '()))
    (dotimes (_ count)
      (let ((line ""))
        (dotimes (_ (1+ (random 12)))
          (setq line (concat line (aref pieces (random (length pieces)))
                             (aref blanks (random (length blanks))))))
        (push line lines)))
    (nreverse lines)))

(defun lexer-mode-test--font-lock (spans files)
  (dolist (file files)
    (with-current-buffer (find-file-noselect file)
      (lexer-mode-test--check (eq major-mode 'lexer-mode) "%s opens in %s" file major-mode)
      (font-lock-ensure)
      (cl-loop for expected in (lexer-mode-test--library spans file) for number from 1 do
               (goto-char (point-min))
               (forward-line (1- number))
               (let* ((start (point))
                      (line (buffer-substring-no-properties start (line-end-position)))
                      (faces (make-vector (length line) nil)))
                 (dolist (token (lexer-mode-test--in-characters line expected))
                   (dotimes (k (nth 1 token))
                     (aset faces (+ (nth 0 token) k)
                           (cdr (assq (nth 2 token) lexer-mode--faces)))))
                 (dotimes (k (length line))
                   (let ((face (get-text-property (+ start k) 'face)))
                     (lexer-mode-test--check (eq face (aref faces k)) "%s:%d:%d: face %s, not %s"
                                             file number k face (aref faces k))))))
      (kill-buffer))))

(defun lexer-mode-test--wait (predicate seconds)
  (let ((until (+ (float-time) seconds)))
    (while (and (not (funcall predicate)) (< (float-time) until))
      (accept-process-output nil 0.05))
    (funcall predicate)))

(defun lexer-mode-test--hover (server line column)
  "The hover text eglot gets for LINE (from 0) and COLUMN (characters)."
  (goto-char (point-min))
  (forward-line line)
  (forward-char column)
  (let ((answer (jsonrpc-request server :textDocument/hover (eglot--TextDocumentPositionParams))))
    (and answer (plist-get (plist-get answer :contents) :value))))

(defun lexer-mode-test--eglot (server-program spans files)
  (setq lexer-mode-server-program server-program)
  (dolist (file files)
    (with-current-buffer (find-file-noselect file)
      (let* ((library (lexer-mode-test--library spans file))
             (lines (split-string (buffer-substring-no-properties (point-min) (point-max)) "\n"))
             (expected '()))
        (call-interactively #'eglot)
        (let ((server (eglot-current-server)))
          (lexer-mode-test--check server "%s: eglot started no server" file)
          (when server
            ;; The diagnostics: one warning per unrecognised token, where
            ;; the library puts it, naming its text.
            (cl-loop for tokens in library for line in lines for number from 0 do
                     (dolist (token (lexer-mode-test--in-characters line tokens))
                       (when (eq (nth 2 token) 'UNKNOWN)
                         (push (list number (nth 0 token) (+ (nth 0 token) (nth 1 token)) (nth 3 token))
                               expected))))
            (setq expected (sort expected (lambda (a b) (or (< (car a) (car b))
                                                            (and (= (car a) (car b)) (< (cadr a) (cadr b)))))))
            (lexer-mode-test--wait (lambda () (flymake-start) (>= (length (flymake-diagnostics)) (length expected)))
                                   20)
            (let ((seen (mapcar (lambda (d)
                                  (save-excursion
                                    (goto-char (flymake-diagnostic-beg d))
                                    (let ((bol (line-beginning-position)))
                                      (list (1- (line-number-at-pos)) (- (flymake-diagnostic-beg d) bol)
                                            (- (flymake-diagnostic-end d) bol)
                                            (flymake-diagnostic-type d) (flymake-diagnostic-text d)))))
                                (flymake-diagnostics))))
              (setq seen (sort seen (lambda (a b) (or (< (car a) (car b))
                                                      (and (= (car a) (car b)) (< (cadr a) (cadr b)))))))
              (lexer-mode-test--check (= (length seen) (length expected))
                                      "%s: %d diagnostics, not %d: %S" file (length seen) (length expected) seen)
              (cl-loop for want in expected for got in seen do
                       (lexer-mode-test--check
                        (and (= (nth 0 want) (nth 0 got))
                             (or (= (nth 1 want) (nth 1 got))
                                 ;; Flymake widens a range of no characters
                                 ;; at a line's end over the one before.
                                 (and (= (nth 1 want) (nth 2 want)) (= (nth 1 want) (nth 2 got))))
                             (or (= (nth 2 want) (nth 2 got)) (= (nth 1 want) (nth 2 want)))
                             (eq (nth 3 got) 'eglot-warning)
                             (string-search (format "`%s`" (nth 3 want)) (nth 4 got)))
                        "%s: diagnostic %S, not %S" file got want)))
            ;; The hover at the first character of every token.
            (cl-loop for tokens in library for line in lines for number from 0 do
                     (dolist (token (lexer-mode-test--in-characters line tokens))
                       (when (> (nth 1 token) 0)
                         (let ((hover (lexer-mode-test--hover server number (nth 0 token)))
                               (want (format "%s `%s`" (nth 2 token) (nth 3 token))))
                           (lexer-mode-test--check (equal hover want) "%s:%d:%d: hover %S, not %S"
                                                   file (1+ number) (nth 0 token) hover want)))))
            ;; ... and none on a blank between tokens.
            (let ((blank (cl-loop for tokens in library for line in lines for number from 0
                                  for spans = (lexer-mode-test--in-characters line tokens)
                                  for at = (cl-loop for k from 0 below (length line)
                                                    when (and (memq (aref line k) '(?\s ?\t))
                                                              (not (cl-find-if (lambda (token)
                                                                                 (and (>= k (nth 0 token))
                                                                                      (< k (+ (nth 0 token) (nth 1 token)))))
                                                                               spans)))
                                                    return k)
                                  when at return (list number at))))
              (lexer-mode-test--check blank "%s: no blank outside the tokens" file)
              (when blank
                (lexer-mode-test--check
                 (null (lexer-mode-test--hover server (car blank) (cadr blank)))
                 "%s: a hover on the blank at %S" file blank)))
            ;; eglot's shutdown: the request, the exit notification.
            (eglot-shutdown server)
            (lexer-mode-test--check (not (jsonrpc-running-p server)) "%s: the server still runs" file))))
      (kill-buffer))))

(defun lexer-mode-test-run ()
  "Run the checks on the command line's server, helper and folders."
  (let* ((arguments command-line-args-left)
         (server (expand-file-name (nth 0 arguments)))
         (spans (expand-file-name (nth 1 arguments)))
         (folders (mapcar #'expand-file-name (nthcdr 2 arguments)))
         (all (lexer-mode-test--fixtures folders "\\.\\(lx\\|in\\)\\'"))
         (copies (make-temp-file "lexer-mode-test-" t))
         (programs (lexer-mode-test--line-feeds-only
                    (lexer-mode-test--fixtures folders "\\.lx\\'") copies)))
    (setq command-line-args-left nil)
    (lexer-mode-test--tokens spans all)
    (let ((random-file (expand-file-name "random.txt" copies)))
      (with-temp-file random-file
        (set-buffer-file-coding-system 'utf-8-unix)
        (insert (mapconcat #'identity (lexer-mode-test--random-lines 2000) "\n")))
      (lexer-mode-test--tokens spans (list random-file)))
    (lexer-mode-test--font-lock spans programs)
    (lexer-mode-test--eglot server spans programs)
    (delete-directory copies t)
    (message "%d files (%d opened in lexer-mode with eglot): %d checks, %d failed"
             (length all) (length programs) lexer-mode-test--checks lexer-mode-test--failures)
    (kill-emacs (if (and (> lexer-mode-test--checks 0) (= lexer-mode-test--failures 0)) 0 1))))

(provide 'lexer-mode-test)
;;; lexer-mode-test.el ends here
