;;; lexer-mode.el --- Major mode for the lexer's language (.lx)  -*- lexical-binding: t; -*-
;; SPDX-License-Identifier: MIT

;; Version: 1.2.0
;; Package-Requires: ((emacs "28.1"))
;; Keywords: languages

;;; Commentary:

;; `lexer-mode' for programs of the lexer's small statement language
;; (*.lx): `//' for the comment commands, and font-lock that colours each
;; token by its category, cut and classified by the same rules as the
;; library (each line on its own, so the words after `//' keep their own
;; categories, and a token no rule takes gets `lexer-unrecognised-face').
;; With eglot (built in from Emacs 29; Debian's elpa-eglot for Emacs 28),
;; M-x eglot starts `lexer-mode-server-program' (lexer-lsp): Flymake then
;; underlines each unrecognised token with a warning, and eldoc shows a
;; token's category and text at point.
;;
;;   (add-to-list 'load-path "/path/to/lexer/editors/emacs")
;;   (require 'lexer-mode)
;;   (add-hook 'lexer-mode-hook #'eglot-ensure)   ; optional

;;; Code:

(require 'cl-lib)

(defgroup lexer nil
  "The lexer's language."
  :group 'languages
  :prefix "lexer-")

(defcustom lexer-mode-server-program "lexer-lsp"
  "The language server eglot starts for `lexer-mode' buffers."
  :type 'string)

(defface lexer-keyword-face '((t :inherit font-lock-keyword-face))
  "Face of the seven keywords.")
(defface lexer-identifier-face '((t :inherit font-lock-variable-name-face))
  "Face of identifiers.")
(defface lexer-number-face '((t :inherit font-lock-constant-face))
  "Face of numbers.")
(defface lexer-string-face '((t :inherit font-lock-string-face))
  "Face of string literals.")
(defface lexer-operator-face '((t :inherit font-lock-builtin-face))
  "Face of the assignment, arithmetic, logical and relational operators.")
(defface lexer-punctuation-face '((t))
  "Face of parentheses, braces, colons, semicolons and commas.")
(defface lexer-comment-face '((t :inherit font-lock-comment-delimiter-face))
  "Face of the comment marker `//'.")
(defface lexer-unrecognised-face '((t :inherit font-lock-warning-face))
  "Face of tokens that no rule of the language takes.")

;; The exact-match tokens and their categories.
(defconst lexer-mode--literals
  '(("display" . KEYWORD) ("read" . KEYWORD) ("return" . KEYWORD)
    ("if" . KEYWORD) ("else" . KEYWORD) ("while" . KEYWORD)
    ("function" . KEYWORD) ("=" . ASSIGNEMT_OP)
    ("&&" . LOGICAL_OP) ("||" . LOGICAL_OP) ("!" . LOGICAL_OP)
    ("+" . NUMERICAL_OP) ("-" . NUMERICAL_OP) ("*" . NUMERICAL_OP)
    ("/" . NUMERICAL_OP) ("%" . NUMERICAL_OP)
    (">" . RELATIONAL_OP) ("==" . RELATIONAL_OP) ("<" . RELATIONAL_OP)
    (">=" . RELATIONAL_OP) ("<=" . RELATIONAL_OP)
    (":" . COLON) (";" . SEMICOLON) ("," . COMMA)
    ("(" . LEFT_PARENTHESIS) (")" . RIGHT_PARENTHESIS)
    ("{" . LEFT_CURLYBRACE) ("}" . RIGHT_CURLYBRACE) ("//" . COMMENT)))

(defconst lexer-mode--faces
  '((KEYWORD . lexer-keyword-face) (ID_NAME . lexer-identifier-face)
    (NUMERICAL_LITERAL . lexer-number-face) (STRING_LITERAL . lexer-string-face)
    (ASSIGNEMT_OP . lexer-operator-face) (NUMERICAL_OP . lexer-operator-face)
    (LOGICAL_OP . lexer-operator-face) (RELATIONAL_OP . lexer-operator-face)
    (COLON . lexer-punctuation-face) (SEMICOLON . lexer-punctuation-face)
    (COMMA . lexer-punctuation-face)
    (LEFT_PARENTHESIS . lexer-punctuation-face) (RIGHT_PARENTHESIS . lexer-punctuation-face)
    (LEFT_CURLYBRACE . lexer-punctuation-face) (RIGHT_CURLYBRACE . lexer-punctuation-face)
    (COMMENT . lexer-comment-face) (UNKNOWN . lexer-unrecognised-face))
  "The face of each category.")

;; What a character is to the spacing rules.
(defun lexer-mode--kind (c)
  (cond ((memq c '(?\s ?\t ?\n ?\v ?\f ?\r 0)) 'blank)
        ((or (and (>= c ?a) (<= c ?z)) (and (>= c ?A) (<= c ?Z))
             (and (>= c ?0) (<= c ?9)) (eq c ?.))
         'word)
        ((eq c ?\") 'quote)
        ((memq c '(?, ?: ?\; ?+ ?- ?* ?% ?! ?\( ?\) ?{ ?})) 'ends)
        ((memq c '(?= ?/ ?& ?|)) 'same)
        ((memq c '(?< ?>)) 'equals-follows)
        (t 'joins)))

;; Whether the token of C goes on into NEXT.
(defun lexer-mode--continues (c next)
  (let ((kind (lexer-mode--kind c)) (next-kind (lexer-mode--kind next)))
    (or (and (eq kind 'word) (eq next-kind 'word))
        (and (eq kind 'joins) (not (eq next-kind 'blank)))
        (and (eq kind 'same) (eq c next))
        (and (eq kind 'equals-follows) (eq next ?=)))))

(defun lexer-mode--category (text)
  (let ((case-fold-search nil))
    (cond ((cdr (assoc text lexer-mode--literals)))
          ((eq (aref text 0) ?\")
           (if (and (> (length text) 1) (eq (aref text (1- (length text))) ?\"))
               'STRING_LITERAL
             'UNKNOWN))
          ((string-match-p "\\`[A-Za-z][A-Za-z0-9]*\\'" text) 'ID_NAME)
          ((and (not (equal text "."))
                (string-match-p "\\`[0-9]*\\.?[0-9]*\\'" text))
           'NUMERICAL_LITERAL)
          (t 'UNKNOWN))))

(defun lexer-mode-tokens (line)
  "The tokens of LINE, a string: a list of (COLUMN LENGTH CATEGORY TEXT).
COLUMN and LENGTH count characters of LINE. A line is read up to its
first NUL. White space becomes a space; a string literal is copied whole
to its closing quote, or to the line's end, where it is given one; the
rest is spaced out by the spacing rules; then the spaced line is cut at
its spaces, a token that begins with a quote running to the next quote."
  (let* ((end (or (string-search "\0" line) (length line)))
         (spaced '())
         (i 0))
    ;; The spaced line, each character with the column it came from, or
    ;; nil for what was added.
    (cl-flet ((add (c from) (push (cons c from) spaced)))
      (while (< i end)
        (let* ((c (aref line i))
               (c (if (eq (lexer-mode--kind c) 'blank) ?\s c))
               (next (if (< (1+ i) end) (aref line (1+ i)) 0))
               (next (if (and (/= next 0) (eq (lexer-mode--kind next) 'blank)) ?\s next)))
          (cond
           ((eq c ?\")
            (add ?\" i)
            (setq i (1+ i))
            (while (and (< i end) (/= (aref line i) ?\"))
              (add (if (eq (lexer-mode--kind (aref line i)) 'blank) ?\s (aref line i)) i)
              (setq i (1+ i)))
            (if (< i end)
                (progn (add ?\" i) (setq i (1+ i)))
              (add ?\" nil)))
           ((eq c ?\s)
            (unless (eq next ?\s) (add ?\s i))
            (setq i (1+ i)))
           ((or (eq (lexer-mode--kind c) 'joins) (lexer-mode--continues c next))
            (add c i)
            (setq i (1+ i)))
           (t
            (add c i)
            (unless (eq next ?\s) (add ?\s nil))
            (setq i (1+ i)))))))
    ;; The tokens, cut from the spaced line.
    (let* ((spaced (vconcat (nreverse spaced)))
           (size (length spaced))
           (j 0)
           (tokens '()))
      (cl-flet ((skip () (while (and (< j size) (eq (car (aref spaced j)) ?\s)) (setq j (1+ j))))
                (find (c from) (let ((k from))
                                 (while (and (< k size) (not (eq (car (aref spaced k)) c)))
                                   (setq k (1+ k)))
                                 k)))
        (skip)
        (while (< j size)
          (let* ((stop (if (eq (car (aref spaced j)) ?\")
                           (min size (1+ (find ?\" (1+ j))))
                         (find ?\s j)))
                 (part (cl-subseq spaced j stop))
                 (text (concat (mapcar #'car part)))
                 (from (delq nil (mapcar #'cdr part))))
            (push (list (if from (car from) end)
                        (if from (1+ (- (car (last from)) (car from))) 0)
                        (lexer-mode--category text)
                        text)
                  tokens)
            (setq j stop)
            (skip))))
      (nreverse tokens))))

(defun lexer-mode--fontify (limit)
  "Colour the lines from point to LIMIT by their tokens; font-lock's matcher."
  (while (< (point) limit)
    (let ((start (line-beginning-position)))
      (dolist (token (lexer-mode-tokens
                      (buffer-substring-no-properties start (line-end-position))))
        (when (> (nth 1 token) 0)
          (let ((face (cdr (assq (nth 2 token) lexer-mode--faces)))
                (from (+ start (nth 0 token))))
            (put-text-property from (+ from (nth 1 token)) 'face face))))
      (forward-line 1)))
  nil)

(defvar lexer-mode-syntax-table
  (let ((table (make-syntax-table)))
    ;; A quote is no string delimiter to Emacs, nor `//' a comment: the
    ;; tokens decide, as the library does.
    (modify-syntax-entry ?\" "." table)
    (modify-syntax-entry ?_ "." table)
    (dolist (c '(?+ ?- ?* ?/ ?% ?= ?< ?> ?& ?| ?! ?: ?\; ?,))
      (modify-syntax-entry c "." table))
    table)
  "Syntax table of `lexer-mode'.")

;;;###autoload
(define-derived-mode lexer-mode prog-mode "Lexer"
  "Major mode for programs of the lexer's language."
  :syntax-table lexer-mode-syntax-table
  (setq-local comment-start "// ")
  (setq-local comment-end "")
  (setq-local comment-start-skip "//+[ \t]*")
  (setq-local comment-use-syntax nil)
  (setq-local font-lock-defaults '(((lexer-mode--fontify)) t))
  ;; Each line is coloured on its own.
  (setq-local font-lock-multiline nil))

;;;###autoload
(add-to-list 'auto-mode-alist '("\\.lx\\'" . lexer-mode))

(defun lexer-mode--server-contact (&optional _interactive)
  "How eglot starts the server: `lexer-mode-server-program', no arguments."
  (list lexer-mode-server-program))

(with-eval-after-load 'eglot
  (defvar eglot-server-programs)
  (add-to-list 'eglot-server-programs '(lexer-mode . lexer-mode--server-contact)))

(provide 'lexer-mode)
;;; lexer-mode.el ends here
